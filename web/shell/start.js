buildGlobalForm();
applyTheme(storedTheme());
registerPageEvents();
wireShell();
wireTransformerList();
renderTransformers();
renderChordEntry();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', onDocumentLoaded);
else onDocumentLoaded();
