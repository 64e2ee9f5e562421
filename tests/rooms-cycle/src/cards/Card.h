// A card with its notes.
#pragma once
#include "Note.h"
