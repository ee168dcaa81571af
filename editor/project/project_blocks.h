// The one place where each kind of canvas object meets its project-file block: what the
// writer takes from an object and what the reader sets on a new one. The main window, the
// undo snapshots and the one-step animation's frame rebuild all go through these.
#pragma once

#include <QString>
#include <optional>

#include "editor/project/project_text.h"
#include "objects/pictures/trans_blend.h"

class QWidget;
class TSmoothLabel3D;
class TSmootShape3D;
class TNameImage;
class TNameTransImage;

namespace projectblocks {

// The block of a canvas child, or nothing for children that are not written: deleted objects,
// the background outline shape, pictures without a file, texts without text, the background
// picture and the gradient fill.
std::optional<QvdObject> BlockOf(const QWidget* child);

QvdText TextBlock(const TSmoothLabel3D& text);
// Applies every value of the block. `textureDirectory` resolves the texture names of old files.
void ApplyTextBlock(TSmoothLabel3D& text, const QvdText& block, const QString& textureDirectory);

QvdShape ShapeBlock(const TSmootShape3D& shape);
void ApplyShapeBlock(TSmootShape3D& shape, const QvdShape& block);
// The Shapes tab's "Shape Fill" position for a shape's fill: 0 none, 1 colour, 2 gradient,
// 3 picture, 4 glass, 5 vista.
int ShapeFillChoice(const TSmootShape3D& shape);

// Picture blocks: the geometry, stretching and sizing, fade and transparency. The picture
// itself is loaded by the caller (it may need to ask for a missing file).
QvdImage ImageBlock(const TNameImage& image);
void ApplyImageBlock(TNameImage& image, const QvdImage& block);
QvdTransImage TransImageBlock(const TNameTransImage& image);
void ApplyTransImageBlock(TNameTransImage& image, const QvdTransImage& block);
// The fade's name in the file ("None", "RoundButton", ...) and back; unknown names are none.
QString TransFadeName(TTransFade fade);
TTransFade TransFadeFromName(const QString& name);

}  // namespace projectblocks
