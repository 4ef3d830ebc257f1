/*
 * Registers the four fee forms, frmKat1 to frmKat4, under the indices 0 to 3 that Show uses to
 * pick them.
 */
#include "fees/Formulare.h"

#include "fees/kat1/frmKat1.h"
#include "fees/kat2/frmKat2.h"
#include "fees/kat3/frmKat3.h"
#include "fees/kat4/frmKat4.h"

namespace flavo::fees {

void FormulareRegistrieren() {
    FormularRegistrieren<frmKat1>(0);
    FormularRegistrieren<frmKat2>(1);
    FormularRegistrieren<frmKat3>(2);
    FormularRegistrieren<frmKat4>(3);
}

}  // namespace flavo::fees
