/*
 * Makes each page call answerable once: every copy of a Responder shares one ResponderState, and
 * answer lets only the first resolve or reject reach the deliver function.
 */
#include <atomic>
#include <utility>

#include "shell/shell.h"

namespace molvex::shell {

struct ResponderState {
    std::atomic<bool> answered = false;
    Responder::Deliver deliver;
};

Responder::Responder(Deliver deliver) : state_(std::make_shared<ResponderState>()) {
    state_->deliver = std::move(deliver);
}

void Responder::resolve_json(std::string json) { answer(true, std::move(json)); }

void Responder::reject_json(std::string json) { answer(false, std::move(json)); }

void Responder::reject_message(std::string_view message) {
    reject_json(Json(std::string(message)).dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Responder::answer(bool ok, std::string json) {
    // exchange sets the flag and returns its old value atomically, so two threads answering at
    // once cannot both deliver.
    if (state_->answered.exchange(true)) return;
    // Only the first answer reaches here, so nothing else touches deliver any more.
    auto deliver = std::move(state_->deliver);
    if (deliver) deliver(ok, std::move(json));
}

}  // namespace molvex::shell
