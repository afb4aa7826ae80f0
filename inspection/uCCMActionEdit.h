#pragma once
// The action editor of the inspection pages: a button editor in the "處置措施" column whose
// button asks for the date a part was replaced and writes "<date>更換新品" into the editor.
#include <QObject>

// Click handler of an action editor's button. Asks for the replacement date in a small
// dialog; on confirmation the editor's text becomes the date as shown followed by "更換新品"
// (only "更換新品" for an empty date), and the editor's change handler stores it. Cancelling
// changes nothing. Uses only the clicked editor, so it may run long after the page
// description that made the editor is gone.
void ActionEditButtonClick(QObject* Sender, int AButtonIndex);

// Gives a button editor of a page the handler above (once).
void ConnectActionEdit(QObject* aButtonEdit);
