// expect: lines=20 source=16 comment=4 todo=1 blank=2 mixed=2
using System;

namespace Demo
{
    /// <summary>Greets.</summary>
    public static class Greeter
    {
        const string Path = @"C:\temp\"; // where the log goes
        const string Sql = @"
            SELECT * FROM t -- ""quoted""
            // not a comment
            ";
        const string Raw = """
            /* raw */
            """;

        public static string Hello(string name) => $"Hello, {name}!"; // TODO: localise
    }
}
