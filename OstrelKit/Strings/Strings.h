#pragma once

// The catalogue of user-visible texts: one namespace per area (Strings::Meeting,
// Strings::Tasks, Strings::Errors, ...) and the application's own texts in Strings::App.
// Entries and single-key helpers are generated from catalogue.tsv; the rest are in
// AppTexts.h and KitTexts.h.

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Strings/KitTexts.h"
#include "OstrelKit/Strings/QuietStateContent.h"
