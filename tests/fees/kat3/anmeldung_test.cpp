// The boundary-survey form is the one the fee layer registers for Show's index 2.
#include <gtest/gtest.h>

#include "Anmeldung.h"
#include "fees/kat3/frmKat3.h"

TEST(Kat3Anmeldung, IndexZweiZeigtDieVermessung) { flavo::test::IndexZeigtFormular<flavo::fees::frmKat3>(2, "Vermessung nach Nr. 78.4"); }
