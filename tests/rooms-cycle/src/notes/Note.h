// Notes shown on a card: includes the cards, which include the notes.
#pragma once
#include "Card.h"
