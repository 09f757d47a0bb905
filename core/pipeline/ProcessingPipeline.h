// The processing call over the effect's own processing mixers: what the
// effect object owns and the Linux hosts drive directly.
#pragma once

#include "core/hb/VirtualizerMixer.h"
#include "core/pipeline/ProcessingPipelineT.h"
#include "core/upmix/UpmixMixer.h"

using CProcessingPipeline = CProcessingPipelineT<CVirtualizerMixer, CUpmixMixer>;

extern template class CProcessingPipelineT<CVirtualizerMixer, CUpmixMixer>;
