// The parameter file reader on arbitrary bytes: it must never crash, and every value
// it hands on must be a finite number.
#include "parameters/parameterfile.h"
#include "parameters/parametertable.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Parses the input once, then takes each entry through row look-up, fitting and raw conversion for
// models 1 to 3; an abort reports a broken rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vestrel::ParameterFile file = vestrel::parseParameterFile(content);
    for (int model = 1; model <= 3; ++model) {
        vestrel::fitsModel(file, model);
        for (const vestrel::ParameterFileEntry& e : file.entries) {
            if (!std::isfinite(e.value) || (e.kind != 0 && e.kind != 1))
                std::abort();
            const int row = vestrel::rowOfKey(model, e.kind, e.key);
            // A key the model doesn't have gives a negative row, which must not reach parameterAt.
            if (row < 0)
                continue;
            const vestrel::ParameterDefinition& d = *vestrel::parameterAt(model, row);
            const vestrel::RowPresentation p = vestrel::presentRow(d, vestrel::activeVariant(d));
            const double v = vestrel::fitToRow(e.value, p.low, p.high, p.decimals);
            // The 0.05 leaves room for rounding: with limits 0 and 10, 10.04 passes and 10.06
            // aborts.
            if (v < p.low - 0.05 || v > p.high + 0.05)
                std::abort();
            // The result is dropped; the call only exercises the conversion.
            vestrel::toRawValue(vestrel::activeVariant(d).scaleCode, v, d.positive != 0);
        }
    }
    return 0;
}
