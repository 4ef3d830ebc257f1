#pragma once
// The shared image list of the button pictures and the component's icon. The pictures are drawn
// here with QPainter, so the component carries no icon files.
//
//   cmdEnde.Picture(ui::ImageListButton().ListImages("OK").Picture());
//   Icon(ui::LoadResPicture(9, ui::vbResIcon));
#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <map>
#include <string>

namespace flavo::ui {

class ListImage {
public:
    ListImage(std::string key, QPixmap bild) : key_(std::move(key)), bild_(std::move(bild)) {}
    const std::string& Key() const { return key_; }
    const QPixmap& Picture() const { return bild_; }

private:
    std::string key_;
    QPixmap bild_;
};

class ImageList {
public:
    // The image for key; an unknown key raises 35601 ("Element nicht gefunden").
    const ListImage& ListImages(const std::string& key) const;
    int32_t Count() const { return static_cast<int32_t>(bilder_.size()); }
    void Add(const std::string& key, const QPixmap& bild);

private:
    std::map<std::string, ListImage> bilder_;
};

// The image list of the buttons ("ImageListButton" of the hidden icon form), with the keys
// "OK", "Abbruch", "Löschen", "Dokument", "Refresh" and "ExcelImport"; made on first use.
const ImageList& ImageListButton();

inline constexpr int16_t vbResBitmap = 0;
inline constexpr int16_t vbResIcon = 1;
// The component's resources: icon 9 is the component's icon. Any other resource raises 326.
QIcon LoadResPicture(int32_t id, int16_t typ);
// The component's icon (resource 9).
QIcon KomponentenIcon();

}  // namespace flavo::ui
