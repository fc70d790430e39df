/*
 * Writes a bitmap handle's image to a PNG file through QSaveFile, so a failed save leaves a file
 * already at that path as it was.
 */
#include <QSaveFile>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

BOOL SaveBitmapFile(HBITMAP bitmap, LPCSTR pngPath) {
    using namespace vell::platform;
    GdiObject* object = FindObject(bitmap);
    if (!object || object->kind != GdiKind::Bitmap || !pngPath || !*pngPath) return FALSE;
    QSaveFile file(QString::fromUtf8(pngPath));
    if (!file.open(QIODevice::WriteOnly)) return FALSE;
    if (!object->image.save(&file, "PNG")) {
        file.cancelWriting();
        return FALSE;
    }
    return file.commit() ? TRUE : FALSE;
}
