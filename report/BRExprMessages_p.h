/*
 * Supplies the texts of the expression evaluator and its function library as inline functions that
 * each build a QString, so several translation units can include the header without duplicate
 * definitions. Templates carry %1 and %2 slots for the caller to fill, and the type and operation
 * words further down fit those slots. tooDeeplyNested is the one text that fills its own slot.
 */
#pragma once
// The message table of the expression modules. Templates use %1 and %2 and are filled with
// brexpr::fill, which inserts the texts as data in a single pass.
#include <QString>

namespace brexpr::msg
{

inline QString missing()
{
    return QStringLiteral("Missing %1");
}
inline QString errorInExpression()
{
    return QStringLiteral("Error in expression : %1");
}
inline QString illegalNumeric()
{
    return QStringLiteral("Illegal character in numeric contant \"%1\"");
}
inline QString unknownFunction()
{
    return QStringLiteral("Unknown function : %1");
}
inline QString invalidNot()
{
    return QStringLiteral("Invalid use of NOT");
}
inline QString unknownFieldType()
{
    return QStringLiteral("Field %1 is of unknown type");
}
inline QString operatorNotCompatible()
{
    // Filled with "+" and stringWord() it reads "Operator + is not compatible with string
    // expressions".
    return QStringLiteral("Operator %1 is not compatible with %2 expressions");
}
inline QString cannotOperate()
{
    // Takes a verb and then a type word: filled with divideWord() and booleanWord() it reads
    // "Cannot divide boolean expressions".
    return QStringLiteral("Cannot %1 %2 expressions");
}
inline QString cannotDivideByZero()
{
    return QStringLiteral("Cannot divide by 0");
}
inline QString notPrepared()
{
    return QStringLiteral("Evaluator not prepared");
}

// From here down to divideWord the texts have no placeholder. They are whole words, used on their
// own or put into the slots of the templates above.
inline QString trueText()
{
    return QStringLiteral("True");
}
inline QString falseText()
{
    return QStringLiteral("False");
}
inline QString booleanWord()
{
    return QStringLiteral("boolean");
}
inline QString stringWord()
{
    return QStringLiteral("string");
}
inline QString numericWord()
{
    return QStringLiteral("numeric");
}
inline QString addWord()
{
    return QStringLiteral("add");
}
inline QString subtractWord()
{
    return QStringLiteral("subtract");
}
inline QString multiplyWord()
{
    return QStringLiteral("multiply");
}
inline QString divideWord()
{
    return QStringLiteral("divide");
}

// Texts of the function library.
inline QString wrongArguments()
{
    // %1 takes the function name, for example "Wrong arguments for SQRT".
    return QStringLiteral("Wrong arguments for %1");
}
inline QString missingArgument()
{
    return QStringLiteral("Missing argument for %1");
}
inline QString tooManyArguments()
{
    return QStringLiteral("Too many arguments");
}
inline QString divisionByZero()
{
    return QStringLiteral("Division by Zero");
}
inline QString conversionError()
{
    return QStringLiteral("Conversion error");
}
inline QString invalidSqrt()
{
    return QStringLiteral("Invalid argument to SQRT function");
}
inline QString invalidFormat()
{
    return QStringLiteral("Invalid format or value specified");
}
// Has no placeholder; its trailing blank separates it from whatever is appended after it.
inline QString countPrefix()
{
    return QStringLiteral("COUNT - ");
}
inline QString recursiveCall()
{
    return QStringLiteral("Recursive calls not allowed");
}

// Texts for the remaining faults: a missing operand, an expression nested too deeply,
// an integer overflow.
inline QString operandWord()
{
    return QStringLiteral("operand");
} // "Missing operand"
inline QString tooComplex()
{
    return QStringLiteral("Expression too complex");
}
// Parentheses and function calls may nest this deep.
inline constexpr int kMaxNesting = 250;
// Its slot is filled when it is called, so it returns a finished text such as "...more than 250
// nested levels" with no %1 left for fill. Changing kMaxNesting changes this text with it.
inline QString tooDeeplyNested()
{
    return QStringLiteral("Expression too complex: more than %1 nested levels").arg(kMaxNesting);
}
inline QString integerOverflow()
{
    return QStringLiteral("Integer overflow in %1");
}
inline QString floatOverflow()
{
    return QStringLiteral("Floating point overflow");
}
inline QString noCalculation()
{
    return QStringLiteral("Function without a calculation");
}
inline QString emptyQueue()
{
    return QStringLiteral("Empty expression");
}

} // namespace brexpr::msg
