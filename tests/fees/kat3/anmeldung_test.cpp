// The boundary-survey form is the one the fee layer registers for Show's index 2.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "component/sitzung/SitzungsDaten.h"
#include "fees/Formulare.h"
#include "fees/kat3/frmKat3.h"
#include "platform/ui/System.h"
#include "platform/word/Word.h"
#include "testsupport.h"

using namespace flavo;

TEST(Kat3Anmeldung, IndexZweiZeigtDieVermessung) {
    ui::AnwendungSicherstellen();
    test::Deutsch();
    auto doc = word::Document::Neu();
    Sitzung().Doc = doc;
    Sitzung().WordApp = doc->Application();
    auto mdi = std::make_unique<QMdiArea>();
    mdi->show();
    Sitzung().hWndMDI = ui::FensterHandle(mdi.get());

    fees::FormulareRegistrieren();
    ASSERT_TRUE(ZeigeFormular(2));
    fees::frmKat3& form = fees::Standardinstanz<fees::frmKat3>();
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(form.Caption(), "Vermessung nach Nr. 78.4");
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().front()->widget(), &form);
    form.CommandAbbruch_Click();
    EXPECT_FALSE(form.Loaded());
    Sitzung().Doc.reset();
    Sitzung().WordApp.reset();
}
