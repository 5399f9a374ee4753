#include "tests/input/numbereditform.h"

namespace rivola::test::numberedit {

// The configurations the program's forms use, set in the order a form assigns them.
void defaults(NumberEdit&) { }
void rateField(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(2);
    e.setFixDecimal(3);
    e.setFixZeroFormat(true);
}
void negativeRateField(NumberEdit& e)
{
    e.setCanNegative(true);
    rateField(e);
}
void countField(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(4);
    e.setFixDecimal(3);
}
void negative(NumberEdit& e)
{
    e.setCanNegative(true);
}
void zeroFormat(NumberEdit& e)
{
    e.setComma(false);
    e.setMaxDegits(3);
    e.setZeroFormat(true);
}
void noZero(NumberEdit& e)
{
    e.setZeroDisplay(false);
}
void dollar(NumberEdit& e)
{
    e.setLeadingChar(QLatin1Char('$'));
}
void negativeDollar(NumberEdit& e)
{
    e.setCanNegative(true);
    e.setLeadingChar(QLatin1Char('$'));
}
void noZeroDollar(NumberEdit& e)
{
    e.setLeadingChar(QLatin1Char('$'));
    e.setZeroDisplay(false);
}
void holding55(NumberEdit& e)
{
    e.setValue(55);
}
void holding55NoAutoSelect(NumberEdit& e)
{
    e.setAutoSelect(false);
    e.setValue(55);
}
void holding77(NumberEdit& e)
{
    e.setValue(77);
}
void readOnly5(NumberEdit& e)
{
    e.setCanNegative(true);
    e.setValue(5);
    e.setReadOnly(true);
}

void threeDecimalsPlain(NumberEdit& e)
{
    e.setComma(false);
    e.setFixDecimal(3);
}

} // namespace rivola::test::numberedit
