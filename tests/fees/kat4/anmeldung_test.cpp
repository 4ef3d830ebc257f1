// The boundary-determination form is the one the fee layer registers for Show's index 3.
#include <gtest/gtest.h>

#include "Anmeldung.h"
#include "fees/kat4/frmKat4.h"

TEST(Kat4Anmeldung, IndexDreiZeigtDieGrenzfeststellung) { flavo::test::IndexZeigtFormular<flavo::fees::frmKat4>(3, "Grenzfeststellung nach 78.6.1"); }
