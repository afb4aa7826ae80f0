#pragma once
// One line per editor of an inspection page kind, in the order the page makes them:
// "KIND SEQ OPERATION WIDTH ROWS", where OPERATION is the controller operation that made the
// editor (FullEditText, EditText, CheckBox, ComboBox, StringComboBox, Memo or ButtonEdit),
// WIDTH the width in pixels it was called with (0 for a check box) and ROWS the height in
// rows it was called with. The page is laid out as the editing controller lays it out.
#include <QStringList>

// Raises what laying the page out raises (a kind without a description, a fault in one).
QStringList BookDumpLines(int aKind);
