#pragma once

namespace korvane {

// Cards and rows paint themselves, so a screen reader would find them without a word. Through
// this, a card or row that acts on a tap is a button, and one that does not is a group; either is
// named by its first text (unless it was given a name) and described by the texts it shows after
// that, so that a result card reads out its figures. The cards and rows call it when they are
// made; the first call registers it with Qt's accessibility, later ones do nothing.
void installAccessiblePanels();

} // namespace korvane
