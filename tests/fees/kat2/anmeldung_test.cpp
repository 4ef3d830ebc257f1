// The building-survey form is the one the fee layer registers for Show's index 1.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "component/sitzung/SitzungsDaten.h"
#include "fees/Formulare.h"
#include "fees/kat2/frmKat2.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "testsupport.h"

using namespace flavo;

TEST(Kat2Anmeldung, IndexEinsZeigtDieGebaeudeaufnahme) {
    ui::AnwendungSicherstellen();
    test::Deutsch();
    auto doc = word::Document::Neu();
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    auto mdi = std::make_unique<QMdiArea>();
    mdi->show();
    Sitzung().hWndMDI = ui::FensterHandle(mdi.get());

    fees::FormulareRegistrieren();
    ASSERT_TRUE(ZeigeFormular(1));
    fees::frmKat2& form = fees::Standardinstanz<fees::frmKat2>();
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.Caption(), "Gebäudeaufnahme nach Nr. 78.2.1");
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().front()->widget(), &form);
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
}
