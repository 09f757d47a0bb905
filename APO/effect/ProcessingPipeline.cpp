/*
 * Instantiates the pipeline template here, matching the header's extern template declaration.
 */
#include "APO/effect/ProcessingPipeline.h"

template class CProcessingPipelineT<CVirtualizerMixer, CUpmixMixer>;
