// Lints the editor page's inline script for features the program's web
// engine (Chromium 102, Qt WebEngine 6.4) lacks.
import compat from 'eslint-plugin-compat';
import html from 'eslint-plugin-html';

// The page is one classic script made of modules (see README.md): at its top level stand only
// a module's namespace, const Name = (() => { ... })();, a module that names nothing,
// (() => { ... })();, a table of plain data the build writes, const NAME = [ ... ];, and the
// calls that start the page. Any other declaration there would be a global that every file of
// the page shares.
function isModuleCall(node) {
  return !!node && node.type === 'CallExpression' && /FunctionExpression$/.test(node.callee.type);
}

function isDataTable(node) {
  return !!node && (node.type === 'ArrayExpression' || node.type === 'ObjectExpression');
}

function isModuleNamespace(statement) {
  if (statement.type !== 'VariableDeclaration' || statement.kind !== 'const' || statement.declarations.length !== 1) return false;
  const [declaration] = statement.declarations;
  return declaration.id.type === 'Identifier' && (isModuleCall(declaration.init) || isDataTable(declaration.init));
}

const modulesOnly = {
  meta: { type: 'problem', schema: [] },
  create(context) {
    return {
      Program(program) {
        for (const statement of program.body) {
          if (statement.type === 'ExpressionStatement' || statement.type === 'IfStatement' || isModuleNamespace(statement)) continue;
          context.report({ node: statement, message: 'A global outside a module: declare it inside a module and return it from there.' });
        }
      },
    };
  },
};

export default [
  {
    files: ['**/*.html'],
    plugins: { html, compat, page: { rules: { 'modules-only': modulesOnly } } },
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: {
        window: 'readonly', document: 'readonly', console: 'readonly', setTimeout: 'readonly',
        clearTimeout: 'readonly', setInterval: 'readonly', clearInterval: 'readonly', URL: 'readonly',
        Intl: 'readonly', requestAnimationFrame: 'readonly', localStorage: 'readonly', navigator: 'readonly',
        Event: 'readonly', HTMLElement: 'readonly', getComputedStyle: 'readonly', alert: 'readonly',
        confirm: 'readonly', prompt: 'readonly', CSS: 'readonly', DOMParser: 'readonly', Blob: 'readonly',
        FileReader: 'readonly', performance: 'readonly', location: 'readonly', history: 'readonly',
        Node: 'readonly', Element: 'readonly', HTMLInputElement: 'readonly', HTMLSelectElement: 'readonly',
        KeyboardEvent: 'readonly', MouseEvent: 'readonly', CustomEvent: 'readonly', MutationObserver: 'readonly',
        ResizeObserver: 'readonly', IntersectionObserver: 'readonly', queueMicrotask: 'readonly', fetch: 'readonly',
        AbortController: 'readonly', AbortSignal: 'readonly', Image: 'readonly', matchMedia: 'readonly',
        sessionStorage: 'readonly', cancelAnimationFrame: 'readonly', structuredClone: 'readonly',
        TextEncoder: 'readonly',
      },
    },
    settings: { browsers: ['chrome 102'], polyfills: [] },
    rules: {
      'compat/compat': 'error',
      'no-undef': 'error',
      'no-redeclare': 'error',
      'no-dupe-keys': 'error',
      'no-unreachable': 'error',
      'page/modules-only': 'error',
    },
  },
];
