// The building-survey form is the one the fee layer registers for Show's index 1.
#include <gtest/gtest.h>

#include "Anmeldung.h"
#include "fees/kat2/frmKat2.h"

TEST(Kat2Anmeldung, IndexEinsZeigtDieGebaeudeaufnahme) { flavo::test::IndexZeigtFormular<flavo::fees::frmKat2>(1, "Gebäudeaufnahme nach Nr. 78.2.1"); }
