watchControlNames();
buildGlobalForm();
resetUndo();
applyTheme(storedTheme());
wireShell();
callPanels('build');
registerPageEvents();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', onDocumentLoaded);
else onDocumentLoaded();
