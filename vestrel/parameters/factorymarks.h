// Which rows hold a value other than the model's factory value: the marks of the
// parameter pages, their filter and the one-row reset. No widgets.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vestrel {

struct ParameterDefinition;
struct ParameterVariant;

// The factory value of a row as its box shows it: the table's default of the variant,
// 0 or 1 for a single-bit row.
double factoryShown(const ParameterDefinition& d, const ParameterVariant& v);

// Whether a shown value differs from the row's factory value (compared at the row's
// decimals, as the box shows both).
bool differsFromFactory(const ParameterDefinition& d, const ParameterVariant& v, double shown);

// The positions of a model whose shown value (nullopt: the row holds none) differs from
// the factory value, with the active variant, in order.
QList<int> rowsOffFactory(int modelType, const QList<std::optional<double>>& shown);

// The factory value of a position as the page's tool tip names it: the value with the
// row's decimals and its unit ("18 [min]").
QString factoryText(int modelType, int position);

} // namespace vestrel
