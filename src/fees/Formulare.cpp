#include "fees/Formulare.h"

namespace flavo::fees {

void FormulareRegistrieren() {}

}  // namespace flavo::fees
