#pragma once

#include "Commands/CommandInteractor.hpp"
#include "Commons/Views/AlertController.hpp"

#include <functional>
#include <memory>

namespace fleet {

// The question before a send: the command's name and the number of units, with cancel and send
// (the preferred action). At a desktop's width it is a dialog modal to the window; Escape cancels.
std::shared_ptr<AlertController> makeSendConfirmation(const commandSending::Confirmation& confirmation,
                                                      std::function<void()> send);

} // namespace fleet
