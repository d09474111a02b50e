#include "core/Vrx.h"

AppStateRecord AppState;
