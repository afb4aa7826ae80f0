/*
 * Defines the shared grid style sheet pointer, which starts null.
 */
#include "lib/uGridStyleSheet.h"

const TGridTableViewStyleSheet* GridViewStyleSheet = nullptr;
