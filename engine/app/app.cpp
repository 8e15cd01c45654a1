#include "engine/app/app.h"

namespace OE {

constinit App TheApp;

}  // namespace OE
