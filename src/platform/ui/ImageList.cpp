/*
 * Paints the button pictures and the component's icon onto transparent pixmaps and hands them out
 * by key. ImageList keeps one ListImage per key in a map. Add replaces an existing key, and
 * ListImages looks a key up or raises 35601. ImageListButton fills one list on its first call,
 * after AnwendungSicherstellen, and returns that list from then on. LoadResPicture answers only
 * resource 9 as an icon, and paints the icon anew at three sizes on each call.
 */
#include "platform/ui/ImageList.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/ui/System.h"
#include "runtime/Laufzeitfehler.h"

namespace flavo::ui {

// The lookup is an exact, case-sensitive string comparison through the map, so "ok" does not find
// "OK".
const ListImage& ImageList::ListImages(const std::string& key) const {
    auto it = bilder_.find(key);
    if (it == bilder_.end()) throw Laufzeitfehler(35601, "Element nicht gefunden");
    return it->second;
}

void ImageList::Add(const std::string& key, const QPixmap& bild) {
    // The erase comes first because emplace leaves an existing key untouched. A second Add with
    // the same key replaces the picture, and Count stays the same.
    bilder_.erase(key);
    bilder_.emplace(key, ListImage(key, bild));
}

namespace {

// All small pictures are 16 by 16 pixels. The .5 coordinates below put lines one pixel wide on
// pixel centres.
constexpr int Größe = 16;

// The transparent fill lets only the strokes show on the button face.
QPixmap Leer() {
    QPixmap p(Größe, Größe);
    p.fill(Qt::transparent);
    return p;
}

// Gives strokes round ends and corners; each drawing below sets its pen through this helper.
void Stift(QPainter& p, const QColor& farbe, double breite) {
    QPen pen(farbe, breite, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
}

QPixmap Haken() {
    QPixmap bild = Leer();
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, QColor(0, 128, 0), 2.6);
    QPainterPath pfad;
    pfad.moveTo(2.5, 8.5);
    pfad.lineTo(6.5, 12.5);
    pfad.lineTo(13.5, 3.5);
    p.drawPath(pfad);
    return bild;
}

QPixmap Kreuz() {
    QPixmap bild = Leer();
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, QColor(200, 30, 30), 2.6);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return bild;
}

// Outlines a sheet whose top right corner is cut off from (9.5, 1.5) to (12.5, 4.5); the two extra
// lines draw the folded corner.
QPixmap Blatt(const QColor& rand, const QColor& fläche) {
    QPixmap bild = Leer();
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, rand, 1);
    p.setBrush(fläche);
    QPainterPath pfad;
    pfad.moveTo(3.5, 1.5);
    pfad.lineTo(9.5, 1.5);
    pfad.lineTo(12.5, 4.5);
    pfad.lineTo(12.5, 14.5);
    pfad.lineTo(3.5, 14.5);
    pfad.closeSubpath();
    p.drawPath(pfad);
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    return bild;
}

QPixmap Dokument() {
    // The sheet comes from Blatt, and the text lines are painted over it with a second painter,
    // which starts without antialiasing.
    QPixmap bild = Blatt(QColor(60, 60, 90), Qt::white);
    QPainter p(&bild);
    Stift(p, QColor(90, 120, 180), 1);
    for (double y : {6.5, 8.5, 10.5, 12.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
    return bild;
}

QPixmap Papierkorb() {
    QPixmap bild = Leer();
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, QColor(70, 70, 70), 1);
    p.setBrush(QColor(190, 190, 200));
    QPainterPath korb;
    korb.moveTo(4, 4.5);
    korb.lineTo(12, 4.5);
    korb.lineTo(11, 14.5);
    korb.lineTo(5, 14.5);
    korb.closeSubpath();
    p.drawPath(korb);
    p.drawLine(QPointF(2.5, 3.5), QPointF(13.5, 3.5));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    p.drawLine(QPointF(6.5, 1.5), QPointF(6.5, 3.5));
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 3.5));
    for (double x : {6.5, 8.0, 9.5}) p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
    return bild;
}

QPixmap Pfeilkreis() {
    QPixmap bild = Leer();
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, QColor(30, 90, 190), 2);
    // QPainter takes angles in sixteenths of a degree. The arc starts at 60 degrees and sweeps
    // 280, which leaves an 80-degree gap at the upper right where the arrowhead goes.
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
    // With the pen off, the arrowhead is filled only and gets no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 190));
    QPolygonF spitze;
    spitze << QPointF(9, 0.5) << QPointF(14, 3) << QPointF(9.5, 6.5);
    p.drawPolygon(spitze);
    return bild;
}

QPixmap Tabellenimport() {
    QPixmap bild = Leer();
    QPainter p(&bild);
    // The table is drawn with antialiasing off on whole-pixel coordinates, so its cell lines stay
    // hard.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(20, 110, 50));
    p.setBrush(QColor(225, 245, 225));
    p.drawRect(1, 1, 10, 12);
    for (int y : {4, 7, 10}) p.drawLine(1, y, 11, y);
    p.drawLine(5, 1, 5, 13);
    // Antialiasing is switched back on only for the arrow, which uses fractional coordinates.
    p.setRenderHint(QPainter::Antialiasing);
    Stift(p, QColor(30, 90, 190), 1.8);
    p.drawLine(QPointF(8, 11.5), QPointF(14, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 190));
    QPolygonF spitze;
    spitze << QPointF(13, 8.5) << QPointF(15.8, 11.5) << QPointF(13, 14.5);
    p.drawPolygon(spitze);
    return bild;
}

// The component's icon: a parcel map with a boundary line and its corner marks.
QPixmap Komponente(int größe) {
    QPixmap bild(größe, größe);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 32-unit grid scaled to the requested size: 16 pixels give a factor of
    // 0.5, and 48 give 1.5.
    p.scale(größe / 32.0, größe / 32.0);
    p.setPen(QPen(QColor(40, 70, 120), 1.5));
    // This is the same colour as Formfarbe, RGB(236, 233, 216).
    p.setBrush(QColor(236, 233, 216));
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4, 4);
    p.setPen(QPen(QColor(40, 120, 60), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(200, 230, 190));
    QPolygonF flurstück;
    flurstück << QPointF(6, 9) << QPointF(22, 5) << QPointF(26, 22) << QPointF(10, 26);
    p.drawPolygon(flurstück);
    p.setPen(QPen(QColor(190, 40, 40), 2.2, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 7), QPointF(18, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 40, 40));
    // Puts a filled dot on each of the four corners of the parcel polygon.
    for (const QPointF& ecke : flurstück) p.drawEllipse(ecke, 2.2, 2.2);
    return bild;
}

}  // namespace

const ImageList& ImageListButton() {
    // Never destroyed: its pictures must not outlive the application object at exit.
    static const ImageList* liste = [] {
        // Runs before any pixmap is made, since Qt needs its application object for pixmaps.
        AnwendungSicherstellen();
        // The static's initialiser runs once, on the first call, and the language makes that first
        // initialisation thread-safe.
        auto* l = new ImageList;
        l->Add("OK", Haken());
        l->Add("Abbruch", Kreuz());
        l->Add("Löschen", Papierkorb());
        l->Add("Dokument", Dokument());
        l->Add("Refresh", Pfeilkreis());
        l->Add("ExcelImport", Tabellenimport());
        return l;
    }();
    return *liste;
}

QIcon KomponentenIcon() {
    AnwendungSicherstellen();
    QIcon icon;
    // Paints the icon at 16, 32 and 48 pixels on every call; QIcon then picks the size nearest to
    // what is asked for.
    for (int g : {16, 32, 48}) icon.addPixmap(Komponente(g));
    return icon;
}

QIcon LoadResPicture(int32_t id, int16_t typ) {
    // Only id 9 asked for as an icon succeeds. Id 9 with vbResBitmap, or any other id, raises 326
    // with the id in the message.
    if (id == 9 && typ == vbResIcon) return KomponentenIcon();
    throw Laufzeitfehler(326, "Ressource mit Kennung '" + std::to_string(id) + "' nicht gefunden");
}

}  // namespace flavo::ui
