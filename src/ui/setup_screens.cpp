/*
 * Gives the two setup pages their titles and keeps what they are handed: the notifier by
 * reference, the tank by value.
 */
#include "ui/setup_screens.h"

namespace korvane {

SetupPlantScreen::SetupPlantScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Welcome to Korvane Pro"), {}, parent), notifier_(notifier) {}

SetupReadyScreen::SetupReadyScreen(StoreNotifier& notifier, Tank tank, QWidget* parent)
    : Page(QStringLiteral("You're ready"), {}, parent), notifier_(notifier), tank_(std::move(tank)) {}

} // namespace korvane
