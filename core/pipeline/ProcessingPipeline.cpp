/*
 * Holds the single explicit instantiation that the header's extern template declaration relies on.
 */
#include "core/pipeline/ProcessingPipeline.h"

template class CProcessingPipelineT<CVirtualizerMixer, CUpmixMixer>;
