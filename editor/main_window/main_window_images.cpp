// The "Images" tab and the picture objects: adding them from a file or the clipboard, the tab's
// size and transparency handlers, Edit Image, and building them from project blocks.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"
#include "editor/dialogs/dlg_add_image.h"
#include "editor/main_window/main_window.h"
#include "editor/main_window/tab_builder.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "editor/project/qvd_format.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/name_image.h"
#include "objects/pictures/picture_copy.h"
#include "platform/checked_file.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/regular_file.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"

namespace {
// Shared by the open path and the search for a missing project picture, so both tell the user the
// same thing.
const QString kFileMissing = QStringLiteral("The file does not exist.");
// One fixed name, joined to TempDirectory by both LoadChosenGifFrame and LoadBlockPicture. Nothing
// may count on its contents from one load to the next.
const QString kScratchGif = QStringLiteral("qvx.gif");

// Transparency Type items in tab order and the fade each one stands for.
const QStringList kFadeCaptions = {"Entire Image", "Bevel",       "Round",        "Top",
                                   "Bottom",       "Left",        "Right",        "Top Left",
                                   "Top Right",    "Bottom Left", "Bottom Right", "Middle"};
// Runs parallel to kFadeCaptions, twelve entries each, and the radio index is used directly as the
// array index: item 2, "Round", gives tfCenter. An entry added, removed or moved in one list must
// change in the other too, or captions and fades drift apart.
constexpr TTransFade kFadeItems[] = {tfNone,    tfRoundButton, tfCenter,    tfUp,
                                     tfDown,    tfLeft,        tfRight,     tfLeftUp,
                                     tfRightUp, tfLeftDown,    tfRightDown, tfPeak};

// The reverse of kFadeItems[i], by linear search: tfLeftUp gives 7, the item "Top Left".
int fadeItem(TTransFade fade) {
  for (int i = 0; i < int(std::size(kFadeItems)); ++i)
    if (kFadeItems[i] == fade) return i;
  // A fade that has no item shows as the first one, "Entire Image". The object itself keeps its
  // fade, since this result goes to the tab and not back to the picture.
  return 0;
}

// `ext` comes without its dot. QFileInfo::suffix takes what follows the last dot, so "a.b.PNG"
// matches "png" but not "b.png".
bool hasExtension(const QString& file, const char* ext) {
  return QFileInfo(file).suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

// Any frame of the GIF file carries a transparent colour.
bool gifHasTransparency(const QString& file) {
  TGIFImage gif;
  gif.LoadFromFile(file);
  return gif.GetIsTransparent();
}

// A picture that has no graphic yet counts as opaque.
bool pictureHasTransparency(const TPicture& picture) {
  return picture.Graphic() && picture.Graphic()->Transparent();
}

void tellIfCutShort(bool cutShort, const QString& file) {
  if (cutShort) prompt::ShowMessage(CutShortMessage(QDir::toNativeSeparators(file)));
}

// Overload for pictures loaded whole, which carry the flag in their graphic. Frames from
// LoadGifFrame report it through an out parameter and use the overload above.
void tellIfCutShort(const TPicture& picture, const QString& file) {
  tellIfCutShort(picture.Graphic() && picture.Graphic()->CutShort(), file);
}

QString inFolder(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Written in the format its name says: the object may hold its picture as a plain bitmap.
void SavePictureAs(const TPicture& picture, const QString& file) {
  // Without a graphic nothing is written and nothing is thrown, so callers that need the file must
  // rule out an empty picture first.
  const TGraphic* g = picture.Graphic();
  if (!g) return;
  // A GIF going to a .gif name is saved by its own graphic, which avoids flattening it to a single
  // QImage.
  if (dynamic_cast<const TGIFImage*>(g) && hasExtension(file, "gif")) {
    g->SaveToFile(file);
    return;
  }
  // The extension picks the encoder: a bitmap saved as "x.jpg" is converted through QImage and
  // written by the graphic made for that name. For an extension with no graphic of its own, the
  // picture is written in the format it already has.
  std::unique_ptr<TGraphic> target = CreateGraphicForFile(file);
  if (!target) {
    g->SaveToFile(file);
    return;
  }
  target->AssignImage(g->ToImage());
  target->SaveToFile(file);
}

// True when the file decodes to exactly the picture shown, so nothing was changed since it was
// read.
bool fileHoldsPicture(const QString& file, const TPicture& picture) {
  if (!picture.Graphic() || !QFileInfo(file).isFile()) return false;
  try {
    TPicture onDisk;
    onDisk.LoadFromFile(file);
    if (!onDisk.Graphic()) return false;
    // Both sides go to ARGB32 first, so the same pixels held in different storage formats, such as
    // palette and true colour, still compare equal. Alpha takes part in the comparison.
    const QImage shown = picture.Graphic()->ToImage().convertToFormat(QImage::Format_ARGB32);
    return onDisk.Graphic()->ToImage().convertToFormat(QImage::Format_ARGB32) == shown;
  } catch (const std::exception&) {
    // An unreadable file counts as different. StoreTransPictureCopy then encodes the picture from
    // memory instead of copying the file.
    return false;
  }
}

// The source is read completely before the target is touched, and each failure leaves as
// EInvalidGraphic, so callers have one exception type to expect from reading and writing alike.
void copyFileReplacing(const QString& from, const QString& to) {
  QFile in;
  QString why;
  if (!regularfile::OpenForReading(in, from, &why))
    throw EInvalidGraphic(
        QStringLiteral("Cannot open file \"%1\". %2").arg(from, why).toStdString());
  const QByteArray bytes = in.readAll();
  // readAll returns whatever it got and does not signal an error by itself. Comparing with the
  // file size stops a partial read from replacing the target.
  if (bytes.size() != in.size())
    throw EInvalidGraphic(QStringLiteral("Cannot read file \"%1\".").arg(from).toStdString());
  try {
    checkedfile::Replace(to, bytes);
  } catch (const EFileWriteError& e) {
    throw EInvalidGraphic(e.what());
  }
}
}  // namespace

// ---- the tab --------------------------------------------------------------------------------

void TForm1::BuildImagesTab() {
  // Creates the controls with their starting values first and connects them at the end, so that
  // setting up the tab does not run handlers that change objects or take snapshots.
  TTabBuilder tab(suiTabSheet6, suiTabSheet6->width() - 6);
  QGroupBox* commands = tab.Group(QString(), 0, 0, 2);
  suiButton30 = TTabBuilder::Add<QPushButton>(commands, "suiButton30", QStringLiteral("Add Image"));
  suiButton9 = TTabBuilder::Add<QPushButton>(commands, "suiButton9", QStringLiteral("Edit Image"));

  QGroupBox* size = tab.Group(QStringLiteral("Size"), 0, 1, 2);
  size->layout()->addWidget(new QLabel(QStringLiteral("Height")));
  suiSpinEdit5 = TTabBuilder::Spin(size, "suiSpinEdit5", 0, 2000, 0);
  size->layout()->addWidget(new QLabel(QStringLiteral("Width")));
  suiSpinEdit6 = TTabBuilder::Spin(size, "suiSpinEdit6", 0, 2000, 0);
  suiCheckBox7 =
      TTabBuilder::Add<QCheckBox>(size, "suiCheckBox7", QStringLiteral("Keep Aspect Ratio"));
  suiCheckBox7->setChecked(true);

  QGroupBox* transparency = tab.Group(QStringLiteral("Transparency"), 0, 2, 2);
  transparency->layout()->addWidget(new QLabel(QStringLiteral("Overall Transparency")));
  suiSpinEdit7 = TTabBuilder::Spin(transparency, "suiSpinEdit7", 0, 100, 0);
  transparency->layout()->addWidget(new QLabel(QStringLiteral("Secondary Transparency")));
  suiSpinEdit8 = TTabBuilder::Spin(transparency, "suiSpinEdit8", 0, 100, 50);
  transparency->layout()->addWidget(new QLabel(QStringLiteral("Bevel Width")));
  suiSpinEdit9 = TTabBuilder::Spin(transparency, "suiSpinEdit9", 0, 100, 10);

  suiRadioGroup12 = new TRadioGroup(QStringLiteral("Transparency Type"), kFadeCaptions);
  suiRadioGroup12->setObjectName(QStringLiteral("suiRadioGroup12"));
  suiRadioGroup12->SetItemIndex(0);
  // Below the instructions bar, which lies over the top of this column.
  tab.KeepTopFree(3, 22);
  tab.Place(suiRadioGroup12, 1, 3);

  connect(suiButton30, &QPushButton::clicked, this, [this] { Button8Click(); });
  connect(suiButton9, &QPushButton::clicked, this, [this] { suiButton9Click(); });
  connect(suiSpinEdit5, &TSpinField::Changed, this, &TForm1::suiSpinEdit5Click);
  connect(suiSpinEdit6, &TSpinField::Changed, this, &TForm1::suiSpinEdit6Change);
  // Uses clicked, which Qt emits for user actions but not for setChecked. The many places that set
  // this box to match a picture therefore do not run CheckBox19Click and take no snapshot.
  connect(suiCheckBox7, &QCheckBox::clicked, this, [this] { CheckBox19Click(); });
  connect(suiSpinEdit7, &TSpinField::Changed, this, &TForm1::suiSpinEdit7Change);
  connect(suiSpinEdit8, &TSpinField::Changed, this, &TForm1::suiSpinEdit8Change);
  connect(suiSpinEdit9, &TSpinField::Changed, this, &TForm1::suiSpinEdit9Change);
  connect(suiRadioGroup12, &TRadioGroup::Clicked, this, &TForm1::suiRadioGroup12Click);
}

// Resets the size fields and the aspect box. The transparency fields keep their values, and
// AddImageObject gives the first two of them to the next picture it adds.
void TForm1::NewDocumentImagesDefaults() {
  AspectSyncing = false;
  // The tab's controls are created together in BuildImagesTab, so this one pointer stands for all
  // of them. It is null while the tab has not been built.
  if (!suiSpinEdit5) return;
  suiSpinEdit5->setValueSilently(0);
  suiSpinEdit6->setValueSilently(0);
  suiCheckBox7->setChecked(true);
}

// Makes the picture current and fills the tab from it. The current reference is set even when the
// tab does not exist yet. Neither branch clears the reference of the other kind, which is why
// ApplyImageSide also looks up SelectedName before it resizes anything.
void TForm1::ShowPictureOnTab(QWidget* picture) {
  if (auto* trans = qobject_cast<TNameTransImage*>(picture)) {
    CurrentTransImage = trans;
    ShowImageProperties(trans);
  } else if (auto* image = qobject_cast<TNameImage*>(picture)) {
    CurrentImage = image;
    if (!suiSpinEdit5) return;
    suiSpinEdit5->setValueSilently(image->height());
    suiSpinEdit6->setValueSilently(image->width());
    suiCheckBox7->setChecked(image->KeepAspectRatio);
  }
}

// Copies the object's state into the tab without changing the object. The silent setters matter
// here: the Changed handlers of these fields would write back to the current picture, mark the
// document changed and take a snapshot.
void TForm1::ShowImageProperties(TNameTransImage* image) {
  if (!image || !suiSpinEdit5) return;
  suiSpinEdit5->setValueSilently(image->height());
  suiSpinEdit6->setValueSilently(image->width());
  suiCheckBox7->setChecked(image->KeepAspectRatio);
  suiSpinEdit7->setValueSilently(image->TransPercent());
  suiSpinEdit8->setValueSilently(image->TransBiasPercent());
  suiSpinEdit9->setValueSilently(image->FrameWidth());
  // Holds back the radio group's signals until the function ends. Merely showing a picture must
  // not reach suiRadioGroup12Click, which would record an edit.
  const QSignalBlocker block(suiRadioGroup12);
  suiRadioGroup12->SetItemIndex(fadeItem(image->TransFade()));
}

// ---- adding ---------------------------------------------------------------------------------

bool TForm1::AskGifFrame(int frameCount, int& frame) {
  // Frames count from 1 here, as the user sees them. False covers a missing dialog, a cancelled
  // one and a number outside 1 to frameCount; in the last case `frame` has already been
  // overwritten, so callers must not use it after false.
  if (!dlgAddImage) return false;
  dlgAddImage->SetFrameCount(frameCount);
  if (dlgAddImage->exec() != QDialog::Accepted) return false;
  frame = dlgAddImage->FrameNumber();
  return frame >= 1 && frame <= frameCount;
}

// The chosen frame of an animated GIF into `picture`; false when the user cancelled.
bool TForm1::LoadChosenGifFrame(TPicture& picture, const QString& file, int& gifNumber) {
  const int frames = imagefiles::GifFrameCount(file);
  int frame = 1;
  if (!AskGifFrame(frames, frame)) return false;
  bool cutShort = false;
  // The dialog counts from 1 and LoadGifFrame from 0, so the user's frame 3 is loaded as index 2.
  // `picture` and `gifNumber` stay untouched when the user cancels, because the question comes
  // first.
  gifNumber = imagefiles::LoadGifFrame(picture, file, frame - 1,
                                       inFolder(TempDirectory, kScratchGif), &cutShort);
  tellIfCutShort(cutShort, file);
  return true;
}

void TForm1::Button8Click() {
  BackgroundImagePending = false;
  AddingImage = false;
  // AddImageFromFile returns nothing, so success is read from the current reference: the pointer
  // from before the call is compared with the one after it. After a cancelled dialog or a failed
  // load the two are equal, and no change is recorded.
  QWidget* before = CurrentTransImage ? static_cast<QWidget*>(CurrentTransImage)
                                      : static_cast<QWidget*>(CurrentImage);
  AddImageFromFile();
  QWidget* added = CurrentTransImage ? static_cast<QWidget*>(CurrentTransImage)
                                     : static_cast<QWidget*>(CurrentImage);
  if (!added || added == before) return;
  ChangesMade = true;
  added->update();
  Preview->update();
  TakeSnapshot();
}

// Adds the picture but leaves ChangesMade and the snapshot to the caller.
void TForm1::AddImageFromFile() {
  TFileDialog& dialog = DataModule1->OpenPictureDialog1;
  // ImageDirectory is the starting point for the first use. Later calls find the folder that
  // AddImageObject or AddPlainImageObject stored after a successful add.
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = ImageDirectory;
  if (!ExecuteOpenDialog(dialog)) return;
  AddImageObject(false);
  Preview->update();
}

// Decides between two kinds of object. A PNG or GIF file with transparency of its own becomes a
// TNameImage through AddPlainImageObject; other files and pasted pictures become a TNameTransImage
// with the tab's fade settings. Errors are shown here and not passed on, so callers compare the
// current reference to learn whether something was added.
void TForm1::AddImageObject(bool FromClipboard, const QImage& clipboardPicture) {
  // Holds AddingImage true until the function is left, by return or by exception. While it is set,
  // ApplyImageSide neither links height and width nor takes a snapshot. The destructor writes
  // false instead of the former value, so these guards must not be nested.
  struct Flag {
    bool& b;
    explicit Flag(bool& f) : b(f) { b = true; }
    ~Flag() { b = false; }
  } adding(AddingImage);
  const QString file = FromClipboard ? QString() : DataModule1->OpenPictureDialog1.FileName;
  try {
    if (!FromClipboard) {
      if (const QString refused = regularfile::NotRegularReason(file); !refused.isEmpty()) {
        prompt::ShowMessage(QStringLiteral("Cannot open file \"%1\". %2").arg(file, refused));
        return;
      }
      if (!QFileInfo(file).isFile()) {
        prompt::ShowMessage(kFileMissing);
        return;
      }
      if (hasExtension(file, "png")) {
        // Decoded just to learn about transparency; AddPlainImageObject loads the file again for
        // the object.
        TPicture scratch;
        scratch.LoadFromFile(file);
        if (pictureHasTransparency(scratch)) {
          prompt::MessageBox(QStringLiteral("Quorvex"),
                             QStringLiteral("This image already contains a transparent area. "
                                            "Additional transparency cannot be added."),
                             mbOK);
          AddPlainImageObject(file);
          return;
        }
      } else if (hasExtension(file, "gif") && gifHasTransparency(file)) {
        // The test covers the whole file, so an animated GIF with one transparent frame goes this
        // way even if the user then picks an opaque frame.
        prompt::MessageBox(QStringLiteral("Quorvex"),
                           QStringLiteral("This image already contains a transparent area. "
                                          "Additional transparency cannot be added and the image "
                                          "cannot be edited."),
                           mbOK);
        AddPlainImageObject(file);
        return;
      }
    }

    // The picture first: a cancelled frame choice or an unreadable file adds nothing.
    TPicture picture;
    QString fileName = file;
    int gifNumber = kNoGifFrame;
    if (FromClipboard) {
      // Thrown inside the function's own try, so it ends as a message to the user, like a file
      // that cannot be read.
      if (clipboardPicture.isNull()) throw EInvalidGraphic("The clipboard holds no picture.");
      const QString name = RandomFileNames.Pick(QvdDirectory, QStringLiteral(".bmp"));
      if (name.isEmpty()) throw EInvalidGraphic("No free file name for the pasted picture.");
      auto bitmap = std::make_unique<TBitmapGraphic>();
      // RGB32 has no alpha, so a pasted picture becomes opaque and gets its transparency from the
      // fade settings alone.
      bitmap->AssignImage(clipboardPicture.convertToFormat(QImage::Format_RGB32));
      picture.SetGraphic(std::move(bitmap));
      // Written before the object is created. If the folder cannot be written, the exception
      // leaves the canvas as it was.
      SavePictureAs(picture, inFolder(QvdDirectory, name));
      // Kept with its folder, so the project finds the pasted picture again.
      fileName = inFolder(QvdDirectory, name);
    } else if (imagefiles::IsAnimatedGif(file)) {
      if (!LoadChosenGifFrame(picture, file, gifNumber)) return;
    } else {
      picture.LoadFromFile(file);
      tellIfCutShort(picture, file);
    }
    // The last check before the canvas changes; from here on there is a picture to show.
    if (picture.Empty()) throw EInvalidGraphic("The picture is empty.");

    // The canvas is the parent and owns the object. CurrentTransImage is just a reference, which
    // CleanPreview clears before it deletes the canvas's children.
    auto* image = new TNameTransImage(Preview);
    CurrentTransImage = image;
    image->setObjectName(NextImageName());
    image->FileName = fileName;
    image->GIFNumber = gifNumber;
    // Must equal the object name: ApplyImageSide finds the object on the canvas by SelectedName
    // and ignores size edits if it is not the current picture.
    SelectedName = image->objectName();
    image->move(0, 0);
    image->SetTransType(ttAlpha);
    image->SetTransFade(tfNone);
    // A new picture starts with the percentages now shown on the tab, so the tab and the object
    // agree without refilling these fields.
    image->SetTransBiasPercent(suiSpinEdit8->Value());
    image->SetTransPercent(suiSpinEdit7->Value());
    image->SetAutoSize(true);
    AssignPicture(image->Picture(), picture);
    image->PictureChanged();
    image->resize(picture.Width(), picture.Height());
    // Taken while the object has the picture's natural size, and before FitNewPictureToBanner,
    // which needs the ratio. It is width over height: a 600 by 200 picture gives 3.
    image->TakeAspectRatio(image->width(), image->height());
    suiSpinEdit5->setValueSilently(image->height());
    suiSpinEdit6->setValueSilently(image->width());
    image->show();
    image->raise();
    image->KeepAspectRatio = true;
    suiCheckBox7->setChecked(true);
    if (!FromClipboard) DataModule1->OpenPictureDialog1.InitialDir = QFileInfo(file).absolutePath();
    image->Redraw();
    FitNewPictureToBanner(image);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
}

// Asks as soon as one side is larger than the banner; a picture that exactly fills it passes
// without a question. If the user declines, the picture stays at full size with auto size still
// on.
void TForm1::FitNewPictureToBanner(TNameTransImage* image) {
  const QSize banner = Preview->size();
  if (image->width() <= banner.width() && image->height() <= banner.height()) return;
  if (prompt::MessageBox(QStringLiteral("Resize Image"),
                         QStringLiteral("The selected image is larger than the banner. Would you "
                                        "prefer to resize the image to fit the banner?"),
                         mbYes | mbNo, TMsgDlgType::mtConfirmation) != mrYes)
    return;
  const QSize fitted = imagefiles::FitToBanner(image->size(), banner, image->AspectRatio);
  // ApplyImageSide makes the same switch: once the box no longer has the picture's own size, auto
  // size goes off and the picture is stretched to the box.
  image->SetAutoSize(false);
  image->SetStretch(true);
  image->resize(fitted);
  suiSpinEdit5->setValueSilently(fitted.height());
  suiSpinEdit6->setValueSilently(fitted.width());
  image->Redraw();
}

// Has no error handling of its own: exceptions from loading reach the try block in AddImageObject.
// It also relies on that function's AddingImage guard. Loading comes before the object is created,
// so a cancelled frame choice adds nothing.
void TForm1::AddPlainImageObject(const QString& FileName) {
  TPicture picture;
  int gifNumber = kNoGifFrame;
  if (imagefiles::GifFrameCount(FileName) > 1) {
    if (!LoadChosenGifFrame(picture, FileName, gifNumber)) return;
  } else {
    picture.LoadFromFile(FileName);
    tellIfCutShort(picture, FileName);
  }
  auto* image = new TNameImage(Preview);
  CurrentImage = image;
  image->setObjectName(NextImageName());
  image->FileName = FileName;
  image->GIFNumber = gifNumber;
  SelectedName = image->objectName();
  AssignPicture(image->Picture(), picture);
  // Asked of the picture actually loaded, not of the file, because the chosen GIF frame may be
  // opaque while another one is not.
  image->SetTransparent(pictureHasTransparency(picture));
  image->move(0, 0);
  image->SetAutoSize(true);
  suiSpinEdit5->setValueSilently(image->height());
  suiSpinEdit6->setValueSilently(image->width());
  image->show();
  image->raise();
  image->KeepAspectRatio = true;
  image->TakeAspectRatio(image->width(), image->height());
  suiCheckBox7->setChecked(true);
  DataModule1->OpenPictureDialog1.InitialDir = QFileInfo(FileName).absolutePath();
  Preview->update();
}

// Watching CurrentTransImage alone is enough, since the clipboard path of AddImageObject creates
// no other kind of picture. If pasting fails, the pointer is unchanged and no undo step is
// recorded.
void TForm1::PastePicture(const QImage& picture) {
  QWidget* before = CurrentTransImage;
  AddImageObject(true, picture);
  Preview->update();
  // A pasted picture is a change like any other: the close prompt and Undo must know it.
  if (CurrentTransImage && CurrentTransImage != before) {
    ChangesMade = true;
    TakeSnapshot();
  }
}

// ---- size and transparency ------------------------------------------------------------------

void TForm1::ApplyImageSide(bool height) {
  // Resizes the current picture from one field and, with the aspect ratio kept, sets the other
  // field too, whose change signal calls this method again. Example with a 600 by 200 picture,
  // ratio 3, and height 100 entered: the outer call makes it 300 by 100 and sets the width field
  // to 300; the nested call applies width 300 and stops; the outer call then takes the one
  // snapshot.
  TSpinField* field = height ? suiSpinEdit5 : suiSpinEdit6;
  TSpinField* other = height ? suiSpinEdit6 : suiSpinEdit5;
  // True when the other field's setValue brought us here. It must be read before the next line,
  // which turns AspectSyncing on in the outer call and off again in the nested one.
  const bool nested = AspectSyncing;
  AspectSyncing = suiCheckBox7->isChecked() && !AspectSyncing && !AddingImage;
  // A field without a usable number, for instance while it is being edited, leaves the picture
  // alone. The outer call must still drop the flag, or the next edit would be taken for a nested
  // one.
  if (!field->HasUsableValue()) {
    AspectSyncing = nested ? AspectSyncing : false;
    return;
  }
  QWidget* selected = FindCanvasObject(Preview, SelectedName);
  const int value = field->Value();
  // A generic lambda, because the two picture classes are handled through the same member names
  // and not through a shared base type.
  auto apply = [&](auto* image) {
    ChangesMade = true;
    image->SetStretch(true);
    image->SetAutoSize(false);
    // The ratio is width over height, so a height is multiplied and a width divided: with ratio 3,
    // height 100 gives width 300 and width 250 gives height 83. A ratio of zero yields 0 here
    // instead of a division by zero, and the test below then leaves the other side alone.
    const int otherValue =
        height ? int(std::nearbyint(value * image->AspectRatio))
               : (image->AspectRatio > 0 ? int(std::nearbyint(value / image->AspectRatio)) : 0);
    if (height)
      image->resize(image->width(), value);
    else
      image->resize(value, image->height());
    // The nested change of the other field stops here, or the two would feed each other.
    if (!nested && image->KeepAspectRatio && image->AspectRatio > 0) {
      if (height)
        image->resize(otherValue, image->height());
      else
        image->resize(image->width(), otherValue);
      // setValue on purpose, not the silent setter: its signal makes the nested call, which sees
      // AspectSyncing set and does not pass the change back.
      other->setValue(otherValue);
    }
    image->update();
  };
  bool snapshot = false;
  // The object must be both selected by name and the current one of its kind, so a leftover
  // reference to a picture that is no longer selected is not resized.
  if (auto* trans = qobject_cast<TNameTransImage*>(selected); trans && trans == CurrentTransImage) {
    apply(trans);
    snapshot = true;
  } else if (auto* image = qobject_cast<TNameImage*>(selected); image && image == CurrentImage) {
    apply(image);
    // Plain pictures also take a snapshot, so a resize can be undone like any other change.
    snapshot = true;
  }
  // Linked height and width form one undo step: the nested call leaves the snapshot to the outer
  // one, which takes it after both sides have their final size.
  if (snapshot && !nested && !AddingImage) TakeSnapshot();
  if (!nested) AspectSyncing = false;
}

void TForm1::suiSpinEdit5Click() { ApplyImageSide(true); }
void TForm1::suiSpinEdit6Change() { ApplyImageSide(false); }

void TForm1::CheckBox19Click() {
  if (!CurrentTransImage) return;
  CurrentTransImage->KeepAspectRatio = suiCheckBox7->isChecked();
  // Switching the box on locks the shape the picture has now, not its original one: stretched to
  // 300 by 200, it keeps 1.5 from then on.
  if (CurrentTransImage->KeepAspectRatio)
    CurrentTransImage->TakeAspectRatio(CurrentTransImage->width(), CurrentTransImage->height());
  ChangesMade = true;
  TakeSnapshot();
}

// Common end of the transparency handlers. The caller must have checked CurrentTransImage, which
// is used here without a test. The snapshot comes last, after the new setting is in place.
void TForm1::FinishTransImageEdit() {
  ChangesMade = true;
  CurrentTransImage->Redraw();
  TakeSnapshot();
}

void TForm1::suiSpinEdit7Change() {
  // Fields can change while no such picture is current, or while they hold no usable number; in
  // both cases nothing is recorded.
  if (!CurrentTransImage || !suiSpinEdit7->HasUsableValue()) return;
  CurrentTransImage->SetTransPercent(std::min(suiSpinEdit7->Value(), 100));
  FinishTransImageEdit();
}

void TForm1::suiSpinEdit8Change() {
  if (!CurrentTransImage || !suiSpinEdit8->HasUsableValue()) return;
  CurrentTransImage->SetTransBiasPercent(std::min(suiSpinEdit8->Value(), 100));
  FinishTransImageEdit();
}

void TForm1::suiSpinEdit9Change() {
  if (!CurrentTransImage || !suiSpinEdit9->HasUsableValue()) return;
  // The halves are integer divisions and the comparison is strict: a picture 50 wide and 41 high
  // allows a bevel of up to 19, since 41 / 2 is 20. A larger value leaves the former width in
  // place.
  const int v = suiSpinEdit9->Value();
  // A bevel of half the picture or more would leave nothing opaque.
  if (v < CurrentTransImage->height() / 2 && v < CurrentTransImage->width() / 2)
    CurrentTransImage->SetFrameWidth(v);
  FinishTransImageEdit();
}

void TForm1::suiRadioGroup12Click() {
  if (!CurrentTransImage) return;
  const int i = suiRadioGroup12->ItemIndex();
  // An index outside the table, such as -1 for no selection, falls back to tfNone, so the array is
  // not read out of bounds.
  CurrentTransImage->SetTransFade(i >= 0 && i < int(std::size(kFadeItems)) ? kFadeItems[i]
                                                                           : tfNone);
  FinishTransImageEdit();
}

// ---- Edit Image -----------------------------------------------------------------------------

void TForm1::suiButton9Click() {
  // The picture travels from the object to a scratch file, through the editing command, into a new
  // file in the project folder and back into the object. The object is changed after the copy has
  // succeeded, so cancelling or a failed copy leaves it as it was.
  TNameTransImage* image = CurrentTransImage;
  if (!image) {
    if (CurrentImage)
      prompt::ShowMessage(QStringLiteral("Transparent gifs and pngs cannot be edited."));
    return;
  }
  // The command is a callable installed from outside; while none is set, the button does nothing.
  if (!ToolCommands.EditImage) return;
  // The extension carries the format through both new files, because SavePictureAs chooses the
  // encoder by it. A name without a suffix would give a bare dot and becomes ".bmp".
  QString ext = QStringLiteral(".") + QFileInfo(image->FileName).suffix();
  if (ext == u".") ext = QStringLiteral(".bmp");
  // The window edits a scratch copy; only an edit ended with OK reaches the project folder.
  const QString scratchName = RandomFileNames.Pick(TempDirectory, ext);
  const QString scratch = scratchName.isEmpty() ? QString() : inFolder(TempDirectory, scratchName);
  // Removes the scratch file on each way out, including a cancelled edit and an exception. It is
  // declared before the try block, so the file still exists while the code inside uses it.
  struct ScratchFile {
    QString path;
    ~ScratchFile() {
      if (!path.isEmpty()) QFile::remove(path);
    }
  } removeScratch{scratch};
  try {
    if (scratch.isEmpty()) throw EInvalidGraphic("No free file name for the edited picture.");
    // Saved from the object and not copied from its file, since the object may show one frame of
    // an animated GIF.
    SavePictureAs(image->Picture(), scratch);
    // Passed by reference, so the editing command can hand back a new size, which is applied to
    // the object below.
    QSize size = image->size();
    if (!ToolCommands.EditImage(scratch, size)) return;
    // Kept in the project folder, so the project still finds the edited picture later.
    const QString name = RandomFileNames.Pick(QvdDirectory, ext);
    const QString file = name.isEmpty() ? QString() : inFolder(QvdDirectory, name);
    // QFile::copy refuses to overwrite an existing file and returns false, so an earlier picture
    // in the project folder cannot be replaced here.
    if (file.isEmpty() || !QFile::copy(scratch, file))
      throw EInvalidGraphic(
          QStringLiteral("The edited picture could not be written into the folder \"%1\".")
              .arg(QDir::toNativeSeparators(QvdDirectory))
              .toStdString());
    image->Picture().LoadFromFile(file);
    image->PictureChanged();
    image->FileName = file;
    // The new file is a picture in its own right, so the frame number that belonged to the former
    // file must not stay.
    image->GIFNumber = kNoGifFrame;
    // The edited size may have other proportions than the stored ratio, so the lock goes off;
    // ticking the box again takes the ratio from the new size.
    image->KeepAspectRatio = false;
    suiCheckBox7->setChecked(false);
    image->SetAutoSize(false);
    image->SetStretch(true);
    image->resize(size);
    suiSpinEdit5->setValueSilently(size.height());
    suiSpinEdit6->setValueSilently(size.width());
    Preview->update();
    ChangesMade = true;
    TakeSnapshot();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
}

// ---- project blocks -------------------------------------------------------------------------

QString TForm1::LocatePictureFile(const QString& path, bool ask) {
  // Returns the path unchanged if the file is there, a replacement chosen by the user, or an empty
  // string, which callers treat as "skip this object". With `ask` false no window appears. The
  // result can differ from `path`, so callers must store what they get back.
  if (QFileInfo(path).isFile()) return path;
  if (!ask) return {};
  if (prompt::MessageDlg(QStringLiteral("The file ") + path +
                             QStringLiteral(" does not exist. Would you like to look for it?"),
                         TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return {};
  TFileDialog& dialog = DataModule1->OpenPictureDialog1;
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = ImageDirectory;
  if (!ExecuteOpenDialog(dialog)) return {};
  if (!QFileInfo(dialog.FileName).isFile()) {
    prompt::ShowMessage(kFileMissing);
    return {};
  }
  return dialog.FileName;
}

// One frame of an animated GIF (`index`, zero-based), or the file as it is. Returns the
// GIFNumber the object gets.
int TForm1::LoadBlockPicture(TPicture& picture, const QString& file, int index, bool plain) {
  // Files other than GIFs have no frames, so an index stored for them is ignored.
  if (!hasExtension(file, "gif")) {
    picture.LoadFromFile(file);
    return kNoGifFrame;
  }
  const int frames = imagefiles::GifFrameCount(file);
  // An animated GIF is loaded by frame for a plain picture, and for a transparent one if the block
  // names a frame. A transparent picture without a frame number gets the file as a whole.
  if (frames > 1 && (plain || index != kNoGifFrame))
    return imagefiles::LoadGifFrame(picture, file, index, inFolder(TempDirectory, kScratchGif));
  picture.LoadFromFile(file);
  return kNoGifFrame;
}

// Returns null if the picture file is not found. Loading errors are not caught here and pass to
// the caller, but they occur before the object is created, so no half-built picture is left on the
// canvas.
TNameImage* TForm1::ReadImageObject(const QvdImage& block, TArtPanel* canvas, bool mainWindow) {
  const QString path = LocatePictureFile(block.fileName, mainWindow);
  if (path.isEmpty()) return nullptr;
  TPicture picture;
  const int gifNumber = LoadBlockPicture(picture, path, block.gifNumber, true);
  auto* image = new TNameImage(canvas);
  image->setObjectName(NextImageName());
  AssignPicture(image->Picture(), picture);
  image->SetTransparent(pictureHasTransparency(picture));
  // The block is const and may name a file that has moved, so a copy carries the path where the
  // picture was really found.
  QvdImage b = block;
  b.fileName = path;
  projectblocks::ApplyImageBlock(*image, b);
  // Set after the block is applied, so that the number returned by the load has the last word over
  // the stored one.
  image->GIFNumber = gifNumber;
  image->PictureChanged();
  // Reading for another canvas must not move the editor's selection or the open dialog's folder.
  if (mainWindow) {
    CurrentImage = image;
    SelectedName = image->objectName();
    DataModule1->OpenPictureDialog1.FileName = path;
    DataModule1->OpenPictureDialog1.InitialDir = QFileInfo(path).absolutePath();
  }
  image->show();
  image->raise();
  return image;
}

TNameTransImage* TForm1::ReadTransImageObject(const QvdTransImage& block, TArtPanel* canvas,
                                              bool mainWindow) {
  // Works like ReadImageObject, but an animated GIF without a stored frame is loaded whole.
  const QString path = LocatePictureFile(block.fileName, mainWindow);
  if (path.isEmpty()) return nullptr;
  TPicture picture;
  const int gifNumber = LoadBlockPicture(picture, path, block.gifNumber, false);
  auto* image = new TNameTransImage(canvas);
  image->setObjectName(NextImageName());
  AssignPicture(image->Picture(), picture);
  image->PictureChanged();
  QvdTransImage b = block;
  b.fileName = path;
  projectblocks::ApplyTransImageBlock(*image, b);
  image->GIFNumber = gifNumber;
  if (mainWindow) {
    CurrentTransImage = image;
    SelectedName = image->objectName();
    DataModule1->OpenPictureDialog1.FileName = path;
    DataModule1->OpenPictureDialog1.InitialDir = QFileInfo(path).absolutePath();
    // Comes after the block is applied, so the tab shows the project's settings and not the new
    // object's defaults.
    ShowImageProperties(image);
  }
  image->show();
  image->raise();
  image->Redraw();
  return image;
}

// Puts a copy of the picture into the project folder and points the block at it. Without a project
// folder or a picture, the block's file name stays as the caller set it.
void TForm1::StoreTransPictureCopy(const TNameTransImage& image, QvdTransImage& block) {
  const QString folder = QvdDirectory;
  if (folder.isEmpty() || image.Picture().Empty()) return;
  // The copy keeps its bare file name: "pics/a.jpg" becomes "a.jpg" in the project folder. The
  // canonical paths compared below are empty for missing files, so two missing files would look
  // like the same one; the separate test for existence makes sure the picture is written then.
  const QString target = inFolder(folder, qvd::ExtractFileName(image.FileName));
  // A picture already in the project folder is its own copy: writing the shown frame over an
  // animated original would lose its other frames.
  if (QFileInfo(target).canonicalFilePath() != QFileInfo(image.FileName).canonicalFilePath() ||
      !QFileInfo::exists(target)) {
    // A picture still as its file holds it goes over byte for byte: encoding it again would
    // lose a little more of a JPEG at every save.
    if (image.GIFNumber == kNoGifFrame && fileHoldsPicture(image.FileName, image.Picture()))
      copyFileReplacing(image.FileName, target);
    else
      SavePictureAs(image.Picture(), target);
  }
  // Set even when nothing had to be written, so the block names the file in the project folder in
  // both cases.
  block.fileName = target;
}
