#pragma once
// The sheet limits live with the cell addresses in core; one switch for the whole engine.
#include "core/SheetLimits.h"
