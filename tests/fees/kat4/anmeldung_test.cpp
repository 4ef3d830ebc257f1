// The boundary-determination form is the one the fee layer registers for Show's index 3.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "component/sitzung/SitzungsDaten.h"
#include "fees/Formulare.h"
#include "fees/kat4/frmKat4.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "testsupport.h"

using namespace flavo;

TEST(Kat4Anmeldung, IndexDreiZeigtDieGrenzfeststellung) {
    ui::AnwendungSicherstellen();
    test::Deutsch();
    auto doc = word::Document::Neu();
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    auto mdi = std::make_unique<QMdiArea>();
    mdi->show();
    Sitzung().hWndMDI = ui::FensterHandle(mdi.get());

    fees::FormulareRegistrieren();
    ASSERT_TRUE(ZeigeFormular(3));
    fees::frmKat4& form = fees::Standardinstanz<fees::frmKat4>();
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.Caption(), "Grenzfeststellung nach 78.6.1");
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().front()->widget(), &form);
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
}
