#include "sonquet/adapters/pcm24.h"

#include "sonquet/adapters/pcm16.h"

namespace sonquet::adapters {

int32_t Pcm24FromFloat(double sample) { return PcmFromReal<24>(sample); }

}  // namespace sonquet::adapters
