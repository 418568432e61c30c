// The quick-load restore table's rows: the restore function of every class that has one, by ObjectType.
#pragma once

// Fills gQuikSaveRestoreTable; the slots of classes without a restore function stay empty.
void QuikSaveRestoreTable_Install();
