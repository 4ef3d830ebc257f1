#include "fees/Formulare.h"

#include "fees/kat1/frmKat1.h"
#include "fees/kat2/frmKat2.h"

namespace flavo::fees {

void FormulareRegistrieren() {
    FormularRegistrieren<frmKat1>(0);
    FormularRegistrieren<frmKat2>(1);
}

}  // namespace flavo::fees
