#include "fees/Formulare.h"

#include "fees/kat1/frmKat1.h"

namespace flavo::fees {

void FormulareRegistrieren() {
    FormularRegistrieren<frmKat1>(0);
}

}  // namespace flavo::fees
