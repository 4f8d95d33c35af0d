/*
 * Resets input and output option records to their default-constructed values.
 */
#include "engine/encoder_records.h"

namespace engine {

void InitInputOptions(TInputOptions& options) { options = TInputOptions(); }

void InitOutputOptions(TOutputOptions& options) { options = TOutputOptions(); }

}  // namespace engine
