// Keeps the editor page within what Chromium 102 (the program's Qt WebEngine
// 6.4) runs: eslint-plugin-compat for web APIs, plus direct checks for the
// CSS and language additions the plugin cannot see.
//   node lint.mjs [file.html ...]     (default: the assembled build/web/config.html)
import { ESLint } from 'eslint';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const repoRoot = path.resolve(here, '../..');

const CSS_FORBIDDEN = [
  [/:has\(/, ':has() (Chromium 105)'],
  [/@container\b/, '@container (Chromium 105)'],
  [/@scope\b/, '@scope (Chromium 118)'],
  [/@starting-style\b/, '@starting-style (Chromium 117)'],
  [/\bcolor-mix\(/, 'color-mix() (Chromium 111)'],
  [/\blight-dark\(/, 'light-dark() (Chromium 123)'],
  [/\d(dvh|svh|lvh|dvw|svw|lvw)\b/, 'dynamic viewport units (Chromium 108)'],
  [/\btext-wrap\s*:/, 'text-wrap (Chromium 114)'],
  [/:user-(in)?valid\b/, ':user-valid / :user-invalid (Chromium 119)'],
  [/\bsubgrid\b/, 'subgrid (Chromium 117)'],
  [/\bfield-sizing\b/, 'field-sizing (Chromium 123)'],
  [/:popover-open\b/, ':popover-open (Chromium 114)'],
  [/\banchor-name\b|\bposition-anchor\b/, 'anchor positioning (Chromium 125)'],
];

const JS_FORBIDDEN = [
  [/\.(toSorted|toReversed|toSpliced)\(/, 'change-array-by-copy methods (Chromium 110)'],
  [/\.with\(/, 'Array.prototype.with (Chromium 110)'],
  [/\.(findLast|findLastIndex|at)\(/, 'findLast/findLastIndex/at: keep to long-established array methods'],
  [/\b(Object|Map)\.groupBy\b/, 'groupBy (Chromium 117)'],
  [/\bArray\.fromAsync\b/, 'Array.fromAsync (Chromium 121)'],
  [/\bPromise\.withResolvers\b/, 'Promise.withResolvers (Chromium 119)'],
  [/\.(isWellFormed|toWellFormed)\(/, 'well-formed string methods (Chromium 111)'],
  [/\.(union|intersection|difference|symmetricDifference|isSubsetOf|isSupersetOf|isDisjointFrom)\(/, 'Set methods (Chromium 122)'],
  [/\bstartViewTransition\b/, 'view transitions (Chromium 111)'],
  [/\b(showPopover|hidePopover|togglePopover)\b|\bpopover=/, 'popover (Chromium 114)'],
  [/\bAbortSignal\.(any|timeout)\b/, 'AbortSignal.any/timeout (Chromium 103+)'],
];

function blocks(html, tag) {
  const found = [];
  const re = new RegExp(`<${tag}\\b[^>]*>([\\s\\S]*?)</${tag}>`, 'gi');
  for (let m; (m = re.exec(html));) found.push({ text: m[1], offset: m.index + m[0].indexOf('>') + 1 });
  return found;
}

function lineAt(html, index) { return html.slice(0, index).split('\n').length; }

function blank(text, re) { return text.replace(re, (m) => m.replace(/[^\n]/g, ' ')); }

// A rule block opened inside another rule block is CSS nesting (Chromium 112);
// at-rule blocks (@media, @supports, @keyframes, ...) may hold rules.
function nestingProblems(css) {
  const problems = [];
  const stack = [];
  let preludeStart = 0;
  for (let i = 0; i < css.length; i++) {
    const ch = css[i];
    if (ch === '{') {
      const prelude = css.slice(preludeStart, i).trim();
      const kind = prelude.startsWith('@') ? 'at' : 'rule';
      if (kind === 'rule' && stack[stack.length - 1] === 'rule') problems.push(i);
      stack.push(kind);
      preludeStart = i + 1;
    } else if (ch === '}') {
      stack.pop();
      preludeStart = i + 1;
    } else if (ch === ';') {
      preludeStart = i + 1;
    }
  }
  return problems;
}

function patternProblems(html) {
  const problems = [];
  for (const { text, offset } of blocks(html, 'style')) {
    const css = blank(text, /\/\*[\s\S]*?\*\//g);
    for (const [re, what] of CSS_FORBIDDEN) {
      const g = new RegExp(re.source, 'g');
      for (let m; (m = g.exec(css));) problems.push({ line: lineAt(html, offset + m.index), message: `CSS: ${what}` });
    }
    for (const at of nestingProblems(css)) problems.push({ line: lineAt(html, offset + at), message: 'CSS: nested rule (Chromium 112)' });
  }
  for (const { text, offset } of blocks(html, 'script')) {
    const js = blank(text, /\/\*[\s\S]*?\*\/|\/\/[^\n]*/g);
    for (const [re, what] of JS_FORBIDDEN) {
      const g = new RegExp(re.source, 'g');
      for (let m; (m = g.exec(js));) problems.push({ line: lineAt(html, offset + m.index), message: `JS: ${what}` });
    }
  }
  return problems;
}

export async function lintPage(file) {
  const eslint = new ESLint({ cwd: repoRoot, overrideConfigFile: path.join(here, 'eslint.config.mjs') });
  const problems = [];
  // Linted as text under web/: the assembled page lives in the build folder, which ESLint
  // would otherwise skip without a word.
  const text = await readFile(file, 'utf8');
  for (const result of await eslint.lintText(text, { filePath: path.join(repoRoot, 'web/config.html') })) {
    for (const m of result.messages) problems.push({ line: m.line, message: `${m.ruleId || 'parse'}: ${m.message}` });
  }
  problems.push(...patternProblems(text));
  return problems.sort((a, b) => a.line - b.line);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const files = process.argv.length > 2 ? process.argv.slice(2) : [path.join(process.env.PADCHORUS_BUILD_DIR || path.join(repoRoot, 'build'), 'web/config.html')];
  let failed = false;
  for (const file of files) {
    const problems = await lintPage(path.resolve(file));
    for (const p of problems) console.error(`${path.relative(repoRoot, path.resolve(file))}:${p.line}: ${p.message}`);
    if (problems.length) failed = true;
    else console.log(`${path.relative(repoRoot, path.resolve(file))}: compatible with Chromium 102`);
  }
  process.exit(failed ? 1 : 0);
}
