// How the engine reports how far a run has come: a step name and the fraction of the whole.
#pragma once

#include <functional>
#include <string_view>

namespace molvex::setup {

using ProgressSink = std::function<void(std::string_view step, double progress)>;

}  // namespace molvex::setup
