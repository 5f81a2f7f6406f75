// Lints the editor page's inline script for features the program's web
// engine (Chromium 102, Qt WebEngine 6.4) lacks.
import compat from 'eslint-plugin-compat';
import html from 'eslint-plugin-html';

export default [
  {
    files: ['**/*.html'],
    plugins: { html, compat },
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
    },
  },
];
