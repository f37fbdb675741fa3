#include "frontend/frontend.h"

namespace frontend {

bool available() { return true; }

}  // namespace frontend
