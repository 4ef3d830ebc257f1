#pragma once

namespace flavo::fees {

// Registers the fee forms with the component's form registry (by Show's index). Called once by
// the class factory before the first Show.
void FormulareRegistrieren();

}  // namespace flavo::fees
