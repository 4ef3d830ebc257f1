#pragma once
// The fee table of the parcel subdivision, item 78.1 of the fee schedule.
namespace flavo {

// The full fee of one parcel in euro, rounded to the cent, before any share or reduction: the
// land value (euro per m²) picks a factor, the area (m²) an amount in Deutsche Mark, and their
// product is converted to euro. A failing step is logged with a composed error text and the
// lookup goes on; values the failed step should have set keep their start value (0).
double GebührAusTabelle_2(const double& Bodenwert, const double& Fläche);

}  // namespace flavo
