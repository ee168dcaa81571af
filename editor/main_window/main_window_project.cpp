// The main window's side of the project file (writer and reader bound to the document), the
// undo manager's events, and the New, Open and recent-file commands.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/document/save_routing.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/project/qvd_format.h"
#include "editor/settings/data_module.h"
#include "editor/settings/recent_files.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/name_image.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/scope_guard.h"
#include "platform/text_file.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

namespace {
// Carries the document between the canvas and its project record, and builds the File commands and
// the Save tab. SaveProject collects the header values, the children of Preview and the animation
// fields into a QvdProject and writes it as text lines; LoadProject reads such lines and rebuilds
// the objects. The undo manager uses the same pair with a memory stream, so an undo brings back
// only what the record holds. Loading is set during a read and keeps TakeSnapshot from recording
// half-built documents. Opening a file goes through NewCommand first, which may ask about unsaved
// changes and stop the load.
const QString kChangesPrompt =
    QStringLiteral("Changes have not been saved. Do you want to save your changes?");
}  // namespace

// mnuFile, mnuOpen's recent entries in menufile, suiPanel11 and the tab pages must exist before
// this runs.
void TForm1::BuildProjectControls() {
  New1 = new QAction(QStringLiteral("&New"), this);
  Open1 = new QAction(QStringLiteral("&Open"), this);
  Save1 = new QAction(QStringLiteral("&Save"), this);
  Send2 = new QAction(QStringLiteral("S&end"), this);
  New1->setObjectName(QStringLiteral("New1"));
  Open1->setObjectName(QStringLiteral("Open1"));
  Save1->setObjectName(QStringLiteral("Save1"));
  Send2->setObjectName(QStringLiteral("Send2"));
  Send2->setEnabled(false);
  // The new entries go before the entry that is first now, with a separator between. In an empty
  // menu this is null, and Qt then appends.
  QAction* first = mnuFile->actions().value(0);
  mnuFile->insertActions(first, {New1, Open1, Save1, Send2});
  mnuFile->insertSeparator(first);
  connect(New1, &QAction::triggered, this, [this] { Button17Click(New1); });
  connect(Open1, &QAction::triggered, this, &TForm1::LMDShapeButton51Click);
  connect(Save1, &QAction::triggered, this, &TForm1::Button1Click);
  for (int i = 0; i < 4; ++i)
    connect(menufile[i], &QAction::triggered, this, [this, i] {
      // The path is looked up at the click and not when the signal is connected, so AddRecentFile
      // can reorder File1 to File4 without new connections.
      const QString* files[] = {&File1, &File2, &File3, &File4};
      openfilefrommenuclick(menufile[i], *files[i]);
    });

  suiButton2 = new QPushButton(QStringLiteral("New"), suiTabSheet1);
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  suiButton2->setGeometry(20, 60, 120, 32);
  connect(suiButton2, &QPushButton::clicked, this, [this] { Button17Click(suiButton2); });
  suiButton3 = new QPushButton(QStringLiteral("Open"), suiTabSheet1);
  suiButton3->setObjectName(QStringLiteral("suiButton3"));
  suiButton3->setGeometry(20, 100, 120, 32);
  connect(suiButton3, &QPushButton::clicked, this, &TForm1::LMDShapeButton51Click);

  // Undo and redo head the "Tool Menu" panel, in the row its layout keeps free for them.
  QWidget* tools = suiPanel11->Content();
  UndoButton = new QPushButton(QString(QChar(0x21B6)), tools);
  UndoButton->setObjectName(QStringLiteral("UndoButton"));
  UndoButton->setToolTip(QStringLiteral("Undo"));
  UndoButton->setEnabled(false);
  connect(UndoButton, &QPushButton::clicked, this, &TForm1::UndoButtonClick);
  RedoButton = new QPushButton(QString(QChar(0x21B7)), tools);
  RedoButton->setObjectName(QStringLiteral("RedoButton"));
  RedoButton->setToolTip(QStringLiteral("Redo"));
  RedoButton->setEnabled(false);
  connect(RedoButton, &QPushButton::clicked, this, &TForm1::RedoButtonClick);
  // Without a layout BuildToolMenu has not run yet; it then puts the two buttons in the same cells
  // itself, so the two builders may run in either order.
  if (auto* grid = qobject_cast<QGridLayout*>(tools->layout())) {
    grid->addWidget(UndoButton, 0, 0);
    grid->addWidget(RedoButton, 0, 2);
  }

  // Save tab: PNG and GIF options, save options and the Save button.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };
  QWidget* page = suiTabSheet10;
  suiButton1 = new QPushButton(QStringLiteral("Save"), page);
  named(suiButton1, "suiButton1")->setGeometry(20, 20, 120, 32);
  connect(suiButton1, &QPushButton::clicked, this, &TForm1::Button1Click);
  suiRadioButton8 = new QRadioButton(QStringLiteral("No Transparency"), page);
  suiRadioButton9 = new QRadioButton(QStringLiteral("Single Color Transparency"), page);
  suiRadioButton10 = new QRadioButton(QStringLiteral("Entire Image Transparency"), page);
  named(suiRadioButton8, "suiRadioButton8")->setGeometry(160, 20, 200, 22);
  named(suiRadioButton9, "suiRadioButton9")->setGeometry(160, 44, 200, 22);
  named(suiRadioButton10, "suiRadioButton10")->setGeometry(160, 68, 200, 22);
  // The three buttons share a parent, so Qt keeps them exclusive: checking one clears the others.
  // SaveProject stores the choice as 0, 1 or 2.
  suiRadioButton8->setChecked(true);
  suiSpinEdit15 = new QSpinBox(page);
  named(suiSpinEdit15, "suiSpinEdit15")->setGeometry(160, 94, 70, 24);
  suiSpinEdit15->setRange(0, 100);
  suiSpinEdit15->setToolTip(QStringLiteral("Transparency %"));
  suiCheckBox18 = new QCheckBox(QStringLiteral("Transparent"), page);
  named(suiCheckBox18, "suiCheckBox18")->setGeometry(370, 20, 150, 22);
  suiCheckBox19 = new QCheckBox(QStringLiteral("Add to Animation List"), page);
  named(suiCheckBox19, "suiCheckBox19")->setGeometry(370, 44, 150, 22);
  suiCheckBox2 = new QCheckBox(QStringLiteral("Preview After Save"), page);
  named(suiCheckBox2, "suiCheckBox2")->setGeometry(20, 130, 240, 22);
  suiCheckBox5 = new QCheckBox(QStringLiteral("Upload to ImageShack After Save"), page);
  named(suiCheckBox5, "suiCheckBox5")->setGeometry(20, 154, 240, 22);
  connect(suiCheckBox5, &QCheckBox::toggled, this, [this](bool on) { ImageShackAfterSave = on; });
  pnlTransparent = new QLabel(page);
  named(pnlTransparent, "pnlTransparent")->setGeometry(370, 70, 24, 22);
  pnlTransparent2 = new QLabel(page);
  named(pnlTransparent2, "pnlTransparent2")->setGeometry(240, 94, 24, 22);
  // Both buttons run the same handler and have no member of their own; the object name is what
  // tells them apart.
  const std::pair<const char*, QRect> colourButtons[] = {
      {"btnTransparentColor", {400, 68, 120, 24}}, {"btnTransparentColor2", {270, 94, 130, 24}}};
  for (const auto& [name, rect] : colourButtons) {
    auto* b = new QPushButton(QStringLiteral("Transparent Color"), page);
    named(b, name)->setGeometry(rect);
    connect(b, &QPushButton::clicked, this, &TForm1::Button30Click);
  }
}

// ---- undo and redo ------------------------------------------------------------------------

void TForm1::CreateUndoManager() {
  UndoRedo = std::make_unique<TUndoRedo>();
  UndoRedo->Clear();
  // The manager knows nothing of the document: it asks for a state through this callback and hands
  // one back through OnLoadState.
  UndoRedo->OnSaveState = [this](QBuffer& stream) { UndoSaveProcedure(stream); };
  UndoRedo->OnLoadState = [this](TUndoRedo* sender, QBuffer& stream) {
    UndoRedoProcedure(sender, stream);
  };
  UndoRedo->OnChange = [this](TUndoRedo* sender, bool u, bool r) {
    UndoRedoChangeEvent(sender, u, r);
  };
}

void TForm1::ApplyUndoCapacity() { UndoRedo->SetCapacity(Undo); }

// NewDocument ends with this call. The history is emptied and the fresh document stored as its
// first state, so the first edit has something to return to. UndoRedo is not tested for null, so
// CreateUndoManager must have run before the first new document.
void TForm1::NewDocumentUndoReset() {
  UndoRedo->Clear();
  UndoRedo->SaveState();
}

// Path and image name are empty because ToStream makes SaveProject return before it touches a file
// or the recent list. The animation fields are left out, so an undo step does not change them.
void TForm1::UndoSaveProcedure(QIODevice& stream) {
  SaveProject(QString(), QString(), &stream, true, false);
}

// Reading from a stream clears the canvas with CleanPreview and not with NewCommand, so an undo
// asks no question about unsaved changes and keeps the history.
void TForm1::UndoRedoProcedure(TUndoRedo*, QIODevice& stream) {
  LoadProject(this, QString(), &stream, true);
}

void TForm1::UndoRedoChangeEvent(TUndoRedo*, bool canUndo, bool canRedo) {
  // The manager can report a change before BuildProjectControls has made the buttons, hence the
  // null tests.
  if (UndoButton) UndoButton->setEnabled(canUndo);
  if (RedoButton) RedoButton->setEnabled(canRedo);
}

void TForm1::UndoButtonClick() { UndoRedo->Undo(); }
void TForm1::RedoButtonClick() { UndoRedo->Redo(); }

// Called after an edit to record the new state. It is silent while Loading is set, because
// LoadProject passes each text and shape through PreviewDragDrop and would otherwise add a step
// for each of them.
void TForm1::TakeSnapshot() {
  if (!Loading && UndoRedo) UndoRedo->SaveState();
}

// ---- writer -------------------------------------------------------------------------------

void TForm1::SaveProject(const QString& Path, const QString& ImageName, QIODevice* Stream,
                         bool ToStream, bool WithAnimation, TFolderSyncs* later) {
  const TProjectTabValues& v = ProjectTabValues;
  QvdProject p;
  QvdHeader& h = p.header;
  h.imageFileName = ImageName;
  h.height = Preview->height();
  h.width = Preview->width();
  // With a background shape chosen (OutlineChoice above 0) the colour comes from the dialog;
  // otherwise the canvas has it.
  h.backgroundColor = v.OutlineChoice <= 0 ? Preview->Color() : DataModule1->ColorDialog1.Color;
  const QString& backgroundPicture = DataModule1->OpenBackgroundPictureDialog1.FileName;
  // The path is saved only while the background type is 1, so a name left in the dialog from an
  // earlier choice does not reach the project.
  if (!backgroundPicture.isEmpty() && v.BackgroundType == 1) h.backgroundImage = backgroundPicture;
  h.borderWidth = v.BorderWidth;
  h.borderWidthText = QString::number(v.BorderWidth);
  h.borderHilightColor = DataModule1->BorderColor1.Color;
  h.borderShadowColor = DataModule1->BorderColor2.Color;
  h.transparent = suiCheckBox18->isChecked() || suiRadioButton9->isChecked();
  h.transparentColor = DataModule1->TransparentColorDialog.Color;
  h.pngTransparency = suiRadioButton10->isChecked() ? 2 : suiRadioButton9->isChecked() ? 1 : 0;
  h.pngTransparencyPercent = suiSpinEdit15->value();
  h.backgroundType = v.BackgroundType;
  h.backgroundAnim = v.BackgroundAnim;
  if (v.BackgroundType == 2)
    p.backgroundGradient =
        QvdBackgroundGradient{v.GradientStart, DataModule1->GradientBackgroundColor.Color,
                              v.GradientColorCount, v.GradientStyle};
  // The shape block depends on both the object and a choice above 0. It names a picture only with
  // background type 1; otherwise its file name is empty.
  if (BackgroundShape && v.OutlineChoice > 0)
    p.backgroundShape = QvdBackgroundShape{
        v.BackgroundType == 1 ? BackgroundShape->FileName() : QString(), v.OutlineChoice};

  // Children in stacking order, bottom-most first.
  for (QObject* o : Preview->children()) {
    const auto* child = qobject_cast<const QWidget*>(o);
    auto block = projectblocks::BlockOf(child);
    // A child without a block is left out, so the project may list fewer objects than Preview has
    // children.
    if (!block) continue;
    // StoreTransPictureCopy runs for file saves only. Snapshots follow nearly each edit, and they
    // pass this step by. The pointer t leads into block and must not be used after the move below.
    if (auto* t = std::get_if<QvdTransImage>(&*block); t && !ToStream)
      StoreTransPictureCopy(*qobject_cast<const TNameTransImage*>(child), *t);
    p.objects.push_back(std::move(*block));
  }
  if (WithAnimation && OneStep.AnimationFields) p.animation = OneStep.AnimationFields();
  // A file gets a link code block even when no callback is installed, then with default values. A
  // snapshot has none, so an undo does not pass link code to WebCode.
  if (!ToStream) p.htmlCode = WebCode.LinkCodeFields ? WebCode.LinkCodeFields() : QvdHtmlCode{};

  const QStringList lines = qvd::WriteProjectLines(p);
  if (ToStream) {
    Stream->write(textfile::EncodeLines(lines));
    return;
  }
  // A path whose writer is not ProjectOnly has its extension replaced: if banner.gif is such a
  // path, the project goes beside it as banner.QVD.
  const QString target = saverouting::WriterForFile(Path) == TBannerWriter::ProjectOnly
                             ? Path
                             : qvd::ChangeFileExt(Path, QStringLiteral(".QVD"));
  textfile::WriteLines(target, lines, later);
  // Comes after the write, so a file whose writing throws does not enter the recent list.
  AddRecentFile(target);
}

// ---- reader -------------------------------------------------------------------------------

namespace {
// The background picture of the header: loaded when the file is there, else the user may look
// for it. Returns the background type it leads to.
int loadBackgroundPicture(TImage* image, const QString& path) {
  // The file name is also put into the dialog, because SaveProject takes the header's picture path
  // from there. The result 1 is the background type for a picture.
  auto load = [&](const QString& file) {
    image->Picture().LoadFromFile(file);
    image->setObjectName(QStringLiteral("Background"));
    image->PictureChanged();
    DataModule1->OpenBackgroundPictureDialog1.FileName = file;
    return 1;
  };
  if (!path.trimmed().isEmpty() && QFileInfo(path).isFile()) return load(path);
  // An empty path or the text "No Background" means that the project has no picture, so the user
  // is not asked to look for one.
  if (path.trimmed().isEmpty() || path == u"No Background") return 0;
  const TModalResult answer =
      prompt::MessageDlg(QStringLiteral("The file ") + path +
                             QStringLiteral(" does not exist. Would you like to look for it?"),
                         TMsgDlgType::mtConfirmation, mbYesNo);
  // Refusing, cancelling the dialog or naming a file that is not there all give 0, the plain
  // colour background.
  if (answer != mrYes) return 0;
  TFileDialog& dialog = DataModule1->OpenPictureDialog1;
  if (dialog.InitialDir.isEmpty() && Form1) dialog.InitialDir = Form1->ImageDirectory;
  if (!dialog.Execute(Form1)) return 0;
  if (!QFileInfo(dialog.FileName).isFile()) {
    prompt::ShowMessage(QStringLiteral("The file does not exist."));
    return 0;
  }
  return load(dialog.FileName);
}
}  // namespace

// Three modes share this reader. A path replaces the document through NewCommand; a stream, used
// by undo, refills the canvas after CleanPreview; a frame builds on its own canvas and leaves the
// form's tabs, selection and counters alone. False is returned only before the canvas has been
// changed. True can also mean a partly read document, after a message.
bool TForm1::LoadProject(QObject* Sender, const QString& Path, QIODevice* Stream, bool FromStream,
                         TFrameParams* frame) {
  const TFlagGuard guard(Loading);  // cleared on every way out of the reader
  HtmlCodeLoaded = false;
  QvdReadResult read;
  {
    textfile::TTextLines lines;
    try {
      // A read of the limit itself would reserve the whole limit first, for every undo step and
      // every frame of an animation: a stream of known size is read for what it holds.
      const qint64 limit =
          Stream && !Stream->isSequential()
              ? std::clamp(Stream->size() - Stream->pos(), qint64(0), textfile::kMaxTextFileBytes)
              : textfile::kMaxTextFileBytes;
      // For a stream of 5000 bytes at position 1000 the limit is 4000; the clamp keeps it from
      // going below 0 or above the maximum for text files.
      lines =
          FromStream ? textfile::TTextLines(Stream->read(limit)) : textfile::ReadTextLines(Path);
    } catch (const std::exception& e) {
      prompt::ShowMessage(ExceptionText(e));
      return false;
    }
    // The lines go before the objects are built; only those the reader needed were decoded.
    read = qvd::ReadProjectTextLines(lines);
  }
  if (!read.accepted) {
    prompt::ShowMessage(qvd::kNotAProject);
    return false;
  }
  const QvdProject& p = read.project;
  const bool fileMode = !FromStream && !frame;
  if (frame) {
    // The caller has emptied its own canvas.
  } else if (FromStream) {
    CleanPreview();
  } else {
    if (!NewCommand(Sender)) return false;
    // Makes sure the flag is set again after whatever NewCommand ran, because the drops below must
    // not take snapshots.
    Loading = true;
  }

  // Taken after the reset: New replaces the canvas.
  TArtPanel* canvas = frame ? frame->Canvas : Preview;
  try {
    if (!frame) ApplyProjectHeader(p, fileMode);
    for (const QvdObject& object : p.objects) {
      if (const auto* t = std::get_if<QvdText>(&object)) {
        auto* text = new TSmoothLabel3D(canvas);
        if (frame && frame->TextCache) text->SetRenderCache(frame->TextCache);
        // The text stays hidden and in the loading state while its properties arrive, and is sized
        // once by the SettingsChanged call further down.
        text->hide();
        text->SetLoading(true);
        projectblocks::ApplyTextBlock(*text, *t, TextureDirectory);
        text->SetLoading(false);
        // A frame counts its own objects, so its texts are s1, s2 and so on; the document's texts
        // take the next name from the form.
        text->setObjectName(frame ? QStringLiteral("s%1").arg(++frame->TextCounter)
                                  : NextTextName());
        text->show();
        // These settings follow the block, so they win over anything it applied.
        text->SetAutoSize(true);
        text->SetAlignment(TAlignment::taLeftJustify);
        text->SetTransparent(true);
        // Sized to its text now that loading is over: the widget's default size would clip it.
        text->SettingsChanged(TSmoothLabel3D::TSender::Font3D);
        // A frame's motion works from the text's real size, known only once it is sized.
        if (frame && frame->AdjustFrameObject) frame->AdjustFrameObject(text, *frame);
        // Raising each object as it is read turns the bottom-first order of the project back into
        // the stacking order.
        text->raise();
        if (!frame) {
          CurrentText = text;
          SelectedName = text->objectName();
          // Dropped onto its own place: it becomes current, counts as placed (a font change
          // keeps its position) and the tabs show it.
          PreviewDragDrop(qobject_cast<QWidget*>(Sender), text, text->x(), text->y());
          ShowTextProperties(text);
        }
      } else if (const auto* s = std::get_if<QvdShape>(&object)) {
        auto* shape = new TSmootShape3D(canvas);
        shape->setObjectName(frame ? QStringLiteral("sss%1").arg(++frame->ShapeCounter)
                                   : NextShapeName());
        projectblocks::ApplyShapeBlock(*shape, *s);
        if (!frame) {
          CurrentShape = shape;
          SelectedName = shape->objectName();
          // The target is the sender, a window or, for a menu action, null. Neither is a banner
          // object, so the shape is made current and shown without being moved.
          PreviewDragDrop(qobject_cast<QWidget*>(Sender), shape, shape->x(), shape->y());
          ShowReadShapeOnTab(shape, *s);
        }
        shape->show();
        shape->raise();
      } else if (const auto* i = std::get_if<QvdImage>(&object)) {
        ReadImageObject(*i, canvas, !frame);
      } else if (const auto* t = std::get_if<QvdTransImage>(&object)) {
        TNameTransImage* image = ReadTransImageObject(*t, canvas, !frame);
        // The reader of the picture may return null, and such an object is not adjusted.
        if (image && frame && frame->AdjustFrameObject) frame->AdjustFrameObject(image, *frame);
      }
    }
    if (!frame && p.backgroundGradient) {
      const QvdBackgroundGradient& g = *p.backgroundGradient;
      // The gradient's values go to the tab values and the dialogs as well as to the fill, because
      // SaveProject reads them from there.
      ProjectTabValues.GradientStart = g.startColor;
      DataModule1->ColorDialog1.Color = g.startColor;
      DataModule1->GradientBackgroundColor.Color = g.endColor;
      ProjectTabValues.GradientColorCount = g.colorCount;
      ProjectTabValues.GradientStyle = g.style;
      if (LMDGradientFill) {
        LMDGradientFill->SetStartColor(g.startColor);
        LMDGradientFill->SetEndColor(g.endColor);
        LMDGradientFill->SetColorCount(g.colorCount);
        // Styles 0 to 9 are used as they are and others fall back to vertical. A style of 12 is
        // drawn as vertical, but ProjectTabValues keeps 12 and SaveProject writes it back.
        LMDGradientFill->SetGradientStyle(g.style >= 0 && g.style <= 9 ? TGradientStyle(g.style)
                                                                       : gstVertical);
        LMDGradientFill->lower();
      }
      // A gradient block decides the type: this runs after ApplyProjectHeader and replaces the
      // value set there.
      ProjectTabValues.BackgroundType = 2;
    }
    if (!frame && p.backgroundShape) {
      if (!BackgroundShape) {
        BackgroundShape = new TSmootShape3D(Preview);
        BackgroundShape->setObjectName(kBackgroundShapeName);
        BackgroundShape->SetAntiAliasing(false);
        BackgroundShape->hide();
      }
      // The name is kept even when the file is gone. In that case the picture stays as it is and
      // no question is asked, unlike for the picture named in the header.
      BackgroundShape->SetFileName(p.backgroundShape->fileName);
      if (!p.backgroundShape->fileName.isEmpty() &&
          QFileInfo(p.backgroundShape->fileName).isFile()) {
        Image2->Picture().LoadFromFile(p.backgroundShape->fileName);
        Image2->setObjectName(QStringLiteral("Background"));
        Image2->PictureChanged();
      }
      ProjectTabValues.OutlineChoice = p.backgroundShape->shape;
      // Lowered after the gradient, so the shape ends up beneath it.
      BackgroundShape->lower();
    }
    // The Background tab's type handler shows the gradient; until it exists the reader does.
    if (!frame && LMDGradientFill)
      LMDGradientFill->setVisible(ProjectTabValues.BackgroundType == 2);
    if (!frame && p.htmlCode) {
      if (WebCode.SetLinkCodeFields) WebCode.SetLinkCodeFields(*p.htmlCode);
      HtmlCodeLoaded = true;
    }
    if (!frame && p.animation && OneStep.SetAnimationFields)
      OneStep.SetAnimationFields(*p.animation);
    // Runs after the gradient and shape blocks, which may still change the background type and the
    // outline choice.
    if (!frame) ShowReadBackground();
    // The objects read above were raised one by one; for types 92 to 115, both included, the
    // frame's last object has to lie on top of them.
    if (frame && frame->LastObject && frame->AnimationType >= 92 && frame->AnimationType <= 115)
      frame->LastObject->raise();
  } catch (const std::exception& e) {
    // What was read so far stays on the canvas.
    prompt::ShowMessage(ExceptionText(e));
    if (fileMode && read.incomplete) prompt::ShowMessage(qvd::IncompleteFileMessage(Path));
    return true;
  }
  if (!read.error.isEmpty()) prompt::ShowMessage(read.error);
  // Only a file can be cut short; the program's own snapshots are always whole.
  if (fileMode && read.incomplete) prompt::ShowMessage(qvd::IncompleteFileMessage(Path));
  return true;
}

// Serves files and undo steps alike. The optional fields, which are the PNG choice, the background
// type and animation and the transparency, leave the present setting alone when the project lacks
// them.
void TForm1::ApplyProjectHeader(const QvdProject& p, bool fileMode) {
  const QvdHeader& h = p.header;
  TProjectTabValues& v = ProjectTabValues;
  // Only opening a file names the last saved banner; an undo step keeps the current one.
  if (fileMode) DataModule1->SaveDialog1.FileName = h.imageFileName;
  const bool sizeChanged = h.height != Preview->height() || h.width != Preview->width();
  if (sizeChanged) {
    // Both sides are forced into 1 to 32767, so a header width of 0 gives a canvas one pixel wide.
    Preview->resize(std::clamp(h.width, 1, 32767), std::clamp(h.height, 1, 32767));
    FitDockedWindowToCanvas();
    CenterPreview();
  }
  // Set before the picture is loaded, because the plain colour case below and ApplyDocumentLayout
  // both read the colour from this dialog.
  DataModule1->ColorDialog1.Color = h.backgroundColor;
  v.BackgroundType = loadBackgroundPicture(Image2, h.backgroundImage);
  // Without a picture the colour is the background; an undo step must show it at once.
  if (v.BackgroundType == 0) Preview->SetColor(DataModule1->ColorDialog1.Color);
  v.BorderWidth = h.borderWidth;
  DataModule1->BorderColor1.Color = h.borderHilightColor;
  DataModule1->BorderColor2.Color = h.borderShadowColor;
  // 2 and 1 select their buttons and any other number selects "No Transparency". Without the
  // field, buttons and percentage stay as they are.
  if (h.pngTransparency) {
    (*h.pngTransparency == 2   ? suiRadioButton10
     : *h.pngTransparency == 1 ? suiRadioButton9
                               : suiRadioButton8)
        ->setChecked(true);
    suiSpinEdit15->setValue(h.pngTransparencyPercent);
  }
  // A stored type replaces the one found from the picture; a project without it keeps the 0 or 1
  // that loadBackgroundPicture returned.
  if (h.backgroundType) v.BackgroundType = *h.backgroundType;
  if (h.backgroundAnim) v.BackgroundAnim = *h.backgroundAnim;
  if (h.transparent) {
    suiCheckBox18->setChecked(*h.transparent);
    DataModule1->TransparentColorDialog.Color = h.transparentColor;
    ShowTransparentColor();
  }
  if (sizeChanged || fileMode) ApplyDocumentLayout();
}

// Colours come from the dialogs and not from a header, so NewCommand can use this for a document
// that was never read from a file.
void TForm1::ApplyDocumentLayout() {
  Preview->SetColor(DataModule1->ColorDialog1.Color);
  Preview->SetColorHighlight(DataModule1->BorderColor1.Color);
  Preview->SetColorShadow(DataModule1->BorderColor2.Color);
  CenterPreview();
}

// ---- New, Open, recent files --------------------------------------------------------------

TModalResult TForm1::AskToSaveChanges() {
  return prompt::MessageBox(QStringLiteral("Quorvex"), kChangesPrompt, mbYesNoCancel,
                            TMsgDlgType::mtConfirmation);
}

// False means that the document was not reset: the question was cancelled or closed, or the save
// the user asked for did not happen. Answering No goes on and drops the changes. LoadProject
// relies on this result before it fills the canvas.
bool TForm1::NewCommand(QObject*) {
  if (ChangesMade) {
    const TModalResult answer = AskToSaveChanges();
    if (answer == mrCancel || answer == mrNone) return false;
    // Going on after a save that did not happen would throw away what the user asked to keep.
    if (answer == mrYes && !Button1Click()) return false;
  }
  NewInProgress = true;
  NewDocument();
  // Must follow NewDocument, which replaces Preview; run earlier, the colours would go to the
  // canvas that is about to be deleted.
  ApplyDocumentLayout();
  NewInProgress = false;
  ChangesMade = false;
  return true;
}

void TForm1::Button17Click(QObject* Sender) { NewCommand(Sender); }

// Called from NewDocument once the new canvas exists and before the history is reset. SaveProject
// reads several of the values set here, so the first snapshot depends on them. The canvas takes
// the default banner size in place of its initial 468 by 60.
void TForm1::NewDocumentTabDefaults() {
  // A default of 0 or less still gives a canvas of one pixel on that side.
  Preview->resize(std::max(1, BannerWidth), std::max(1, BannerHeight));
  FitDockedWindowToCanvas();
  CenterPreview();
  // The Size tab shows the new banner's size (a changed default applies from here on).
  suiSpinEdit1->setValueSilently(Preview->width());
  suiSpinEdit2->setValueSilently(Preview->height());
  AppliedWidth = Preview->width();
  AppliedHeight = Preview->height();
  SelectSizePreset();
  // Replacing the whole struct keeps values of the previous document, such as its gradient or
  // outline, from reaching the new one.
  ProjectTabValues = TProjectTabValues{};
  DataModule1->ColorDialog1.Color = clr::White;
  // The Text tabs back to their defaults; there is no current text, so nothing is applied.
  {
    // The blockers last until the closing brace, so the handlers connected to these controls do
    // not run for the reset values.
    const QSignalBlocker blockEdit(TntEdit1), blockStyle(suiRadioGroup8),
        blockStrike(suiCheckBox10), blockUnderline(suiCheckBox11), blockFlat(suiRadioButton6);
    TntEdit1->clear();
    suiSpinEdit10->setValueSilently(FontSize);
    suiRadioGroup8->SetItemIndex(0);
    suiCheckBox10->setChecked(false);
    suiCheckBox11->setChecked(false);
    suiRadioButton6->setChecked(true);
  }
  SelectArialFont();
  pnlFontColor->SetColor(DataModule1->ColorDialog2.Color);
  pnlLabelGS->SetColor(DataModule1->ColorDialog2.Color);
  pnlLabelGE->SetColor(DataModule1->SmoothGradientColorDialog.Color);
  pnlTextShadowColor->SetColor(DataModule1->TextShadowColorDialog.Color);
  Send2->setEnabled(false);
  DataModule1->SaveDialog1.FileName.clear();
  suiCheckBox18->setChecked(false);
  suiRadioButton8->setChecked(true);
  pnlTransparent->setStyleSheet(QStringLiteral("background: #00ff00"));
  pnlTransparent2->setStyleSheet(QStringLiteral("background: #00ff00"));
  DataModule1->OpenPictureDialog1.FileName.clear();
  // A name left here would be saved as the background picture of the new document as soon as its
  // background type is 1.
  DataModule1->OpenBackgroundPictureDialog1.FileName.clear();
  ShowReadBackground();
}

// The state read becomes an undo step here, since no snapshot was taken during the load.
// ChangesMade is cleared afterwards, because PreviewDragDrop sets it for each text and shape that
// is read. A refused or cancelled load changes neither.
void TForm1::OpenProjectFile(QObject* Sender, const QString& path) {
  if (!LoadProject(Sender, path, nullptr, false)) return;
  UndoRedo->SaveState();
  ChangesMade = false;
}

void TForm1::LMDShapeButton51Click() {
  TFileDialog& dialog = DataModule1->OpenBannerDialog;
  // QvdDirectory is used only while the dialog has no folder of its own; one that is already set
  // stays.
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = QvdDirectory;
  if (!dialog.Execute(this)) return;
  OpenProjectFile(this, dialog.FileName);
}

// The extension decides, in upper or lower case: banner.qvd opens as a project and list.qva goes
// to the animation list editor if its callback is installed. An empty path or another extension
// does nothing.
void TForm1::openfilefrommenuclick(QObject* Sender, const QString& Path) {
  const QString ext = QFileInfo(qvd::ExtractFileName(Path)).suffix().toUpper();
  if (ext == u"QVD") OpenProjectFile(Sender, Path);
  // An animation list opens in its editor; the banner document stays as it is.
  if (ext == u"QVA" && AnimationLists.OpenList) AnimationLists.OpenList(Path);
}

void TForm1::OpenCommandLineProject(const QString& fileName) {
  if (fileName.isEmpty()) return;
  if (LoadProject(this, fileName, nullptr, false)) UndoRedo->SaveState();
}

// The four members are copied into an array for AddRecentPath and then written back. This has to
// come before the menu update, which reads the members.
void TForm1::AddRecentFile(const QString& Path) {
  TRecentFiles files{File1, File2, File3, File4};
  AddRecentPath(files, Path);
  File1 = files[0];
  File2 = files[1];
  File3 = files[2];
  File4 = files[3];
  UpdateRecentFilesMenu();
  SaveSettings();
}

void TForm1::UpdateRecentFilesMenu() {
  const QString files[] = {File1, File2, File3, File4};
  for (int i = 0; i < 4; ++i) {
    // An empty entry is hidden and not removed, so the connections made in BuildProjectControls
    // stay valid and entry i keeps standing for the same member.
    menufile[i]->setText(qvd::ExtractFileName(files[i]));
    menufile[i]->setVisible(!files[i].isEmpty());
  }
}
