// ReduceSpans: labelled fills reduced to target pixels straight from their samples, with the
// pixels that painting them into a byte mask and reducing it by counting would give.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/raster/scan_fill.h"

// One fill of a drawing: its samples, the label it writes (1 or 2) and the part of the mask it
// may set (as TScanFill::Paint's `only`).
struct TSpanLayer {
  const TSpans* spans = nullptr;
  std::uint8_t label = 1;
  TMaskBounds only;
};

// What painting `layers` in turn (a later one over the samples of an earlier) into a cleared
// byte mask of (targetWidth x factor) by (targetHeight x factor) samples and then
// raster::ReduceLabelsAndClear over it gives: label 1 is `colour`, label 2 the face colour of
// the sample's source row (`faceByRow`) or, without it, of its source column (`faceByColumn`;
// neither: no colour). The mask is never made: each target row is summed from the runs of its
// source rows, a block wholly inside a run at once. Writes the target pixels of the blocks the
// fills reach and leaves the others as they are; with `writeAll`, clears the others (for a
// target whose memory holds anything at all).
void ReduceSpans(std::uint32_t* target, int targetWidth, int targetHeight, int factor,
                 const std::vector<TSpanLayer>& layers, std::uint32_t colour,
                 const std::uint32_t* faceByRow, const std::uint32_t* faceByColumn,
                 bool writeAll = false);
