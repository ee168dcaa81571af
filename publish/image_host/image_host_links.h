// TImageHostLinks: what the preview page needs of the last image-host upload, so the page
// writer does not depend on the upload window.
#pragma once

#include <QString>
#include <QtGlobal>

struct TImageHostLinks {
  // The image link and the page of ready-made codes as the upload window shows them; empty when
  // that label holds nothing or its placeholder caption.
  QString ImageLink;
  QString DonePage;
  // The uploaded file's size in bytes as the host reported it.
  qint64 Filesize = 0;
};
