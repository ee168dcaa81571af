// The GIF compress dialog.
#include "editor/compress/gif_compress_dialog.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "codecs/gif/gif_image.h"
#include "codecs/image_views/ie_gif.h"
#include "platform/checked_file.h"
#include "platform/exception_text.h"

// Lets the user trade colours for file size on one GIF. Opening a file inspects its transparency
// and animation, loads it into ImageView1, counts its colours and runs Compress, which builds the
// reduced picture in ImageView2, saves it to a preview file and loads that back.
// CompressedFileName carries the result to the save step: empty, the opened file itself, or the
// preview copy. KeepTransparency and TransparentColor must be set before Compress runs, because
// TransparencyStep applies them to both views.
TfrmGifCompress* frmGifCompress = nullptr;

const QString TfrmGifCompress::InstructionsText = QStringLiteral(
    "Compressing an image allows the image to load faster when it is being viewed on the "
    "internet. The gif image is compressed by using fewer colors - fewer colors mean less "
    "information to load, which makes the file smaller.\r\n\r\nTo compress an image, reduce the "
    "number of colors on the \"Number of colors compressed\" box and then choose Apply Preview to "
    "view the compressed image. The initial compressed image has 25% fewer colors. In case a "
    "major color is missing in the reduced image, increase the colors.\r\n\r\nTo save the "
    "compressed image, choose Save Compressed. To not use the compressed image and keep the "
    "original, non-compressed image, choose Use Original.\r\n\r\nThe number of compressed "
    "original is the number of original colors the image has. The number cannot be "
    "increased.\r\n\r\nOpen Gif will open an existing gif so it can be compressed.\r\n\r\nThe "
    "Orientation is how the images are viewed - they can be side by side (vertical) or on top of "
    "one another (horizontal).\r\n\r\nThe Preview Image Size allows you to zoom in on the image.");

QString TfrmGifCompress::AnimatedGifText(const QString& cruncherUrl) {
  return QStringLiteral(
             "This is an animated gif. For best results, limit the number of colors on the "
             "individual gifs that make up the animated gif and then use the online gif "
             "cruncher at ") +
         cruncherUrl + QLatin1Char('.');
}

TfrmGifCompress::TfrmGifCompress(QWidget* parent)
    : TCompressDialog({QStringLiteral("Gif Compress"), QStringLiteral("Gif Compress Instructions"),
                       InstructionsText, QStringLiteral("Open Gif"),
                       QStringLiteral("All GIF (*.gif)|*.gif"), 678, 468},
                      parent) {
  setObjectName(QStringLiteral("frmGifCompress"));
  auto* group = new QGroupBox(QStringLiteral("Gif Quality"));
  auto* box = new QVBoxLayout(group);
  box->addWidget(new QLabel(QStringLiteral("Number of colors original"), group));
  suiEdit1 = new QLineEdit(group);
  suiEdit1->setReadOnly(true);
  suiEdit1->setEnabled(false);
  box->addWidget(suiEdit1);
  box->addWidget(new QLabel(QStringLiteral("Number of colors compressed"), group));
  SuiSpinEdit1 = new QSpinBox(group);
  SuiSpinEdit1->setRange(1, 256);
  SuiSpinEdit1->setValue(80);
  box->addWidget(SuiSpinEdit1);
  AddSettingsGroup(group);
  // SuiSpinEdit1Change has an empty body, so a new count changes nothing on screen until
  // suiButton3Click builds the next preview.
  connect(SuiSpinEdit1, &QSpinBox::valueChanged, this, [this] { SuiSpinEdit1Change(); });
  FormCreate();
}

// Both views need the LZW functions: each of them loads GIF files, and ImageView2 is also saved as
// one.
void TfrmGifCompress::FormCreate() {
  for (TImageViewWidget* v : {ImageView1, ImageView2}) {
    v->IO().Params.GIF_LZWDecompress = &GifLzwDecompress;
    v->IO().Params.GIF_LZWCompress = &GifLzwCompress;
  }
}

// The cast cuts the fraction off, so 10 colours give 7.5 and then 7. For 2 colours the product is
// 1.5, cut to 1, and the lower limit lifts it back to 2.
int TfrmGifCompress::ProposedColors(int count) { return std::max(2, int(count * 0.75)); }

void TfrmGifCompress::TransparencyStep(bool byColour) {
  for (TImageViewWidget* v : {ImageView1, ImageView2}) {
    TIEImage& io = v->IO();
    if (KeepTransparency) {
      // With byColour false the flag below is still set, but the transparent colour in the view's
      // parameters stays as it was. That suits a file just opened, where Inspect was not asked for
      // the colour.
      if (byColour) {
        io.Params.GIF_TranspColor = ToIERGB(TransparentColor);
        io.SetTransparentColor(io.Params.GIF_TranspColor);
      }
      io.Params.GIF_FlagTranspColor = true;
    } else {
      // Without transparency the writer must not see an alpha plane either.
      io.Params.GIF_FlagTranspColor = false;
      io.Bitmap.RemoveAlpha();
    }
    // This comes last because it rebuilds the shown picture through Update, which then includes
    // the transparency changes made above. Switching it off also drops the alpha plane.
    v->SetEnableAlphaChannel(KeepTransparency);
  }
}

void TfrmGifCompress::Compress(bool byColour) {
  ImageView2->Clear();
  ImageView2->Assign(*ImageView1);
  TransparencyStep(byColour);
  const int wanted = SuiSpinEdit1->value();
  // A copy is made only when it would have fewer colours. With 256 colours in the original, 192
  // wanted leads to a reduced copy, while 256 wanted takes the other branch and uses the opened
  // file itself.
  if (wanted < ImageView1->IO().CalcColorCount()) {
    ImageView2->IO().ReduceColors(wanted);
    // Named only once written: a copy left from an earlier file of that name must never be
    // what "Save Compressed" puts in place.
    CompressedFileName.clear();
    const QString copy = PreviewFileName(QStringLiteral("gifcompress_"), OpenDialog1.FileName);
    SaveView(*ImageView2, copy);
    CompressedFileName = copy;
  } else {
    CompressedFileName = OpenDialog1.FileName;
  }
  // The preview is read back from disk, so the view shows what the file holds and not the picture
  // in memory. Loading replaces that picture, hence the second transparency step.
  ImageView2->Clear();
  ImageView2->LoadFromFile(CompressedFileName);
  TransparencyStep(byColour);
  ImageView1->Update();
  ImageView2->Update();
  CompressedSize = FileSizeKB(CompressedFileName);
  UpdateSizeLabels(CompressedFileName);
}

void TfrmGifCompress::ApplyCompression() { Compress(true); }

void TfrmGifCompress::ApplyCompressionAfterOpen() { Compress(false); }

// Returns whether the GIF is transparent and sets IsAnimated and inspectedCutShort_ on the way. A
// null transparentColor means the caller does not want the colour; without a control extension on
// the first frame the caller's value is left alone.
bool TfrmGifCompress::Inspect(TColor* transparentColor) {
  TGIFImage gif;
  gif.LoadFromFile(OpenDialog1.FileName);
  inspectedCutShort_ = gif.CutShort();
  IsAnimated = false;
  if (gif.Frames().GetCount() > 0) {
    const TGIFSubImage& first = *gif.Frames().GetFrame(0);
    const TGIFExtensionList& ext = first.ExtensionList();
    bool application = false;
    // 0xFF is the GIF label of an application extension, the kind that carries the loop count of
    // an animation.
    for (int i = 0; i < ext.GetCount(); ++i)
      application = application || ext.GetExtension(i)->GetExtensionLabel() == 0xFF;
    IsAnimated = ext.GetCount() > 0 && (gif.Frames().GetCount() > 2 || application);
    if (transparentColor && first.ControlExtension())
      *transparentColor = first.ControlExtension()->GetTransparentColor();
  }
  return gif.GetIsTransparent();
}

void TfrmGifCompress::InspectGif() {
  TColor colour = TransparentColor;
  KeepTransparency = Inspect(&colour);
  // For an opaque file the earlier colour stays, which does no harm because TransparencyStep reads
  // it only while KeepTransparency is true.
  if (KeepTransparency) TransparentColor = colour;
}

void TfrmGifCompress::InspectOpenedGif() { KeepTransparency = Inspect(nullptr); }

void TfrmGifCompress::suiButton4Click() {
  if (!OpenDialog1.Execute(this)) return;
  try {
    // Inspection comes before loading: its failure is reported here with both views emptied, and
    // IsAnimated and inspectedCutShort_ are needed for the messages that follow.
    InspectOpenedGif();
  } catch (const std::exception& e) {
    ImageView1->Clear();
    ImageView2->Clear();
    prompt::MessageDlg(CannotOpenMessage(OpenDialog1.FileName, ExceptionText(e)),
                       TMsgDlgType::mtError, mbOK);
    return;
  }
  ImageView1->Clear();
  ImageView2->Clear();
  if (IsAnimated)
    prompt::MessageBox(QStringLiteral("Animated Gif"), AnimatedGifText(GifCruncherUrl), mbOK);
  if (!LoadOpenedFile(*ImageView1, OpenDialog1.FileName)) return;
  if (inspectedCutShort_)
    prompt::MessageDlg(CutShortMessage(QDir::toNativeSeparators(OpenDialog1.FileName)),
                       TMsgDlgType::mtWarning, mbOK);
  ShowColorCount();
  ApplyCompressionAfterOpen();
}

void TfrmGifCompress::ShowColorCount() {
  const int count = ImageView1->IO().CalcColorCount();
  suiEdit1->setText(QString::number(count));
  // The maximum must be set before the value, as the spin box clamps to its current range. For a
  // one-colour image the proposal of 2 becomes 1.
  SuiSpinEdit1->setMaximum(std::max(1, count));
  SuiSpinEdit1->setValue(ProposedColors(count));
}

void TfrmGifCompress::suiButton3Click() {
  if (IsViewEmpty()) return;
  InspectGif();
  ApplyCompression();
}

void TfrmGifCompress::suiButton1Click() {
  const QString target = OpenDialog1.FileName;
  // When no reduction was made the name equals the target, so the file is left untouched and the
  // dialog just closes.
  if (!CompressedFileName.isEmpty() && CompressedFileName != target) {
    // The reduced copy is written beside the opened file and renamed over it, so the original
    // stays whole when anything fails.
    QFile source(CompressedFileName);
    QString error;
    QByteArray data;
    // Comparing the sizes catches a read that stopped early, which would otherwise put a truncated
    // GIF over the original.
    if (!source.open(QIODevice::ReadOnly) || (data = source.readAll()).size() != source.size())
      error = QStringLiteral(
                  "The compressed copy \"%1\" could not be read: %2\r\n"
                  "The original file was kept.")
                  .arg(CompressedFileName, source.errorString());
    else
      try {
        checkedfile::Replace(target, data);
      } catch (const EFileWriteError& e) {
        error = QStringLiteral(
                    "The compressed copy could not replace \"%1\": %2.\r\n"
                    "The original file was kept.")
                    .arg(target, e.Cause());
      }
    if (!error.isEmpty()) {
      prompt::MessageDlg(error, TMsgDlgType::mtError, mbOK);
      // The dialog stays open after a failure, with the compressed copy still on disk for another
      // try.
      return;
    }
    // Windows refuses to delete a file that is still open, so the copy is closed before it is
    // removed.
    source.close();
    QFile::remove(CompressedFileName);
    // The copy is gone now, so the name must stop pointing to it.
    CompressedFileName = target;
  }
  accept();
}
