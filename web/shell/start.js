A11y.watchControlNames();
Shell.buildGlobalForm();
Undo.resetUndo();
Shell.applyTheme(Shell.storedTheme());
Shell.wireShell();
Shell.callPanels('build');
Shell.registerPageEvents();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', Shell.onDocumentLoaded);
else Shell.onDocumentLoaded();
